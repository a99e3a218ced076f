#pragma once

#include "mox/API.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace moxx {
class Mesh;
}

namespace moxx::MeshUtils {

// Moves every (x, y, z) triple of the list by a column-major 4 x 4 matrix of 16 doubles
// (translation in elements 12 to 14); no perspective division. An incomplete last triple is left
// alone; a matrix of fewer than 16 values throws std::invalid_argument.
MOX_CORE_API void transformCoords(std::vector<double>& coords, const std::vector<double>& matrix);

// A new mesh of the mesh's faces as triangles over the same positions (to single precision);
// faceMap, when given, receives what the core's triangulator reports for each triangle. Never
// throws: a mesh that cannot be converted or triangulated comes back as the very object passed in.
MOX_CORE_API std::shared_ptr<Mesh> createTriangulatedMesh(const std::shared_ptr<Mesh>& mesh,
                                                          std::vector<std::uint32_t>* faceMap = nullptr);

} // namespace moxx::MeshUtils
