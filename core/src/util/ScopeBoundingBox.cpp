/*
 * Places the cube by the pivot's translation, its rotation and the scope matrix, combined in that
 * order, then measures the box around the cube's vertices.
 */
#include "util/ScopeBoundingBox.h"

#include <cmath>

namespace util {

namespace {

// R = Rz(z) * Ry(y) * Rx(x) in single precision, degrees converted with 0.017453292.
Matrix<float> rotationFromDegrees(const Vector3<float>& angles) {
    const float ax = angles.x * 0.017453292f, ay = angles.y * 0.017453292f, az = angles.z * 0.017453292f;
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
                sz = std::sin(az);
    Matrix<float> r;
    // For angles (0, 0, 90) the first column comes out as about (0, 1, 0): the x axis turns onto
    // the y axis.
    r(0, 0) = cz * cy;
    r(1, 0) = sz * cy;
    r(2, 0) = -sy;
    r(0, 1) = cz * sy * sx - sz * cx;
    r(1, 1) = sz * sy * sx + cz * cx;
    r(2, 1) = cy * sx;
    r(0, 2) = cz * sy * cx + sz * sx;
    r(1, 2) = sz * sy * cx - cz * sx;
    r(2, 2) = cy * cx;
    return r;
}

} // namespace

void computeScopeBoundingBox(const Vector3<float>& pivotPosition, const Vector3<float>& pivotAngles,
                             const Matrix<float>& scopeMatrix, BasicCubeMesh& cube, AABB<float>& box) {
    Matrix<float> m;
    m.translate(pivotPosition);
    if (pivotAngles.x != 0.f || pivotAngles.y != 0.f || pivotAngles.z != 0.f)
        Matrix<float>::multiply(m, m, rotationFromDegrees(pivotAngles));
    Matrix<float>::multiply(m, m, scopeMatrix);
    cube.setTransform(m);
    // Starting from a fresh box drops what the caller's box held before.
    box = AABB<float>();
    for (const Vector3<float>& v : cube.vertices)
        box.add(v);
}

} // namespace util
