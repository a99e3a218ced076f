#pragma once

#include "util/mesh/Mesh.h"

#include <memory>

namespace util {

// Maps (x, y, z) to (x, z, -y): after a face frame (normal on local z) the normal becomes local
// y. Built once from float sine and cosine of -pi/2, so its cos entries are about -4.37e-8, not 0.
const Matrix<float>& zToYRotation();

// A copy named "flattened" whose vertices are pressed onto the plane parallel to face 0 at their
// mean height along its normal; face normals recomputed, no face-range table.
std::unique_ptr<Mesh> flattenMesh(const Mesh& source);
// A copy named "separated" in which every corner has its own vertex, moved by r * fraction along
// its corner's inward bisector (r the largest absolute bound of the box): faces shrink apart.
std::unique_ptr<Mesh> separateFaces(const Mesh& source, float fraction);

} // namespace util
