#include "shape/Shape.h"

#include <cmath>

using util::Matrix;

bool Shape::roofFrame(const util::Mesh& mesh, std::size_t faceIndex, const Matrix<float>& m,
                      std::vector<util::Vector3<float>>& points, float signedDepth) {
    if (faceIndex >= mesh.faces.size())
        return false;
    const Matrix<float> pOld = getPivotMatrix();
    if (!setScopeFromFace(mesh, m, mesh.faces[faceIndex], 0, 1, std::fabs(signedDepth)))
        return false;
    // A negative depth puts the scope below the face: half a turn about the frame's x axis. A
    // depth of -0.0 is not negative.
    if (signedDepth < 0.f) {
        scopeTranslation.z = 0.f;
        pivotOrientation.x += 180.f;
    }
    Matrix<float> w = getPivotMatrix();
    w *= getScopePlacement();
    Matrix<float> inverse;
    w.invert(inverse);
    for (util::Vector3<float>& q : points)
        q = inverse.transformPoint(q);
    transformTrimPlanes(pOld);
    return true;
}
