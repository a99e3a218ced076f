#pragma once

// The building envelope of one face: the closed volume standing on the face and bounded by one
// side plane per face edge, each rising vertically to its edge's base height and leaning at its
// edge's angle above it, closed by a flat top at the maximum height, with the face's holes
// punched through and lined with walls.

#include "util/math/Vector.h"
#include "util/mesh/Mesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {

// One height level: from `height` (in the face's local frame) up, edge table entry e leans at
// angles[e] degrees. Levels ascend by height; level 0 lies at 0 with every angle 90.
struct EnvelopeLevel {
    float height = 0.f;
    std::vector<float> angles;
};

// Builds the envelope of face faceIndex of mesh; edge k (corner k to k + 1) uses table entry
// edgeEntries[k] of heights, angles and every level's angles. `out` receives the volume in the
// mesh's space or null; messages for the user are appended to errorText when given (the result can
// be non-null with a message). An empty level list, an edge count that differs from the face's
// corner count or an entry outside a table gives null.
void computeEnvelope(const Mesh& mesh, std::uint64_t faceIndex, const Mesh::HoleMap& holes, float maxHeight,
                     const std::vector<EnvelopeLevel>& levels, const std::vector<double>& heights,
                     const std::vector<double>& angles, const std::vector<std::uint32_t>& edgeEntries,
                     const Vector3<float>& direction, std::unique_ptr<Mesh>& out, std::wstring* errorText);

} // namespace util
