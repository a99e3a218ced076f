#pragma once

#include "common/atlas/TextureAtlasPacking.h"

#include <array>
#include <cstdint>
#include <vector>

namespace moxx {
class Mesh;
}

// Measures of a mesh's texture coordinates for the texture atlas.
namespace common {

// The box of UV set 0's coordinates moved by whole units so that its minimum lies in [0, 1);
// (0, 0)-(1, 1) without coordinates.
TextureAtlas::UVBox uvBoundingBox(const moxx::Mesh& mesh);

// World length per unit of u and of v, averaged over the third of the UV triangles with the
// largest UV area; (0, 0) without UV sets.
std::array<double, 2> estimateUVScale(const moxx::Mesh& mesh);

// The same over one triangle (three vertex and three UV indices).
std::array<double, 2> triangleUVScale(const std::vector<double>& coords, const std::vector<double>& uvs,
                                      const std::array<std::uint32_t, 3>& vertices,
                                      const std::array<std::uint32_t, 3>& uvIndices);

} // namespace common
