#include "util/meshops/ScopeBoundingBox.h"

#include "util/math/RotationMatrix.h"

namespace util {

void computeScopeBoundingBox(const Vector3<float>& pivotPosition, const Vector3<float>& pivotAngles,
                             const Matrix<float>& scopeMatrix, BasicCubeMesh& cube, AABB<float>& box) {
    Matrix<float> m;
    m.translate(pivotPosition);
    if (pivotAngles.x != 0.f || pivotAngles.y != 0.f || pivotAngles.z != 0.f) {
        Matrix<float> rotation;
        createRotationMatrixF(rotation, pivotAngles.x, pivotAngles.y, pivotAngles.z);
        Matrix<float>::multiply(m, m, rotation);
    }
    Matrix<float>::multiply(m, m, scopeMatrix);
    cube.setTransform(m);
    box = AABB<float>();
    for (const Vector3<float>& v : cube.vertices)
        box.add(v);
}

} // namespace util
