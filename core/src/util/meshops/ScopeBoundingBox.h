#pragma once

#include "util/math/AABB.h"
#include "util/mesh/BasicCubeMesh.h"
#include "util/math/Matrix.h"
#include "util/math/Vector.h"

namespace util {

// The box a shape's scope occupies: the work cube is placed by translation(pivot position),
// then the rotation of the pivot angles (degrees about x, y, z; skipped when all are 0), then
// the scope matrix, and box becomes the bounds of its vertices.
void computeScopeBoundingBox(const Vector3<float>& pivotPosition, const Vector3<float>& pivotAngles,
                             const Matrix<float>& scopeMatrix, BasicCubeMesh& cube, AABB<float>& box);

} // namespace util
