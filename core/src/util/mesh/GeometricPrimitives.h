#pragma once

#include "util/mesh/Mesh.h"

#include <cstddef>
#include <cstdint>

namespace util {

// Whether the face turns against its stored normal at the corner: the turn (V[i] - V[prev]) x
// (V[next] - V[i]), normalised ((0, 1, 0) when it vanishes), compared with the normal on the
// turn's dominant component (x, then y on strict majority, else z).
bool isReflexCorner(const Mesh::VertexList& vertices, const Mesh::Polygon& face, std::size_t corner);

// destination = the source rotated right by one (last index first); destination holds as many
// slots as the source has indices. One index is copied as it is; none writes nothing.
void copyIndicesRotated(const Mesh::IndexList& source, std::uint32_t* destination);

} // namespace util
