#pragma once

#include "util/mesh/Mesh.h"

#include <vector>

namespace util {

// The angle in degrees at every corner of the face between the unit directions to its previous
// and its next corner (exact, not from a table): 180 where the outline runs straight on, 0 where
// it folds back. The output is cleared first (MeshCollinearCorners.cpp).
void computeCornerAngles(const Mesh::IndexList& vertexIndices, const Mesh::VertexList& vertices,
                         std::vector<float>& angles);

} // namespace util
