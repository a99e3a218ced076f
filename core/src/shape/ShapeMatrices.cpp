// The matrices that the scope and pivot fields define. Rotations whose three angles are all 0 are
// skipped, which keeps the rounding of unrotated shapes.
#include "shape/Shape.h"

using util::Matrix;
using util::Vector3;

namespace {

// Sizes nearer zero than 1e-5 are pushed out to it with their sign kept, so that a flat scope
// still has an invertible matrix: 0 and 3e-6 give 1e-5, -3e-6 gives -1e-5.
float clampedSize(float s) {
    if (s >= 0.f && s < 1e-5f)
        return 1e-5f;
    if (s < 0.f && s > -1e-5f)
        return -1e-5f;
    return s;
}

} // namespace

// The clamp reaches only the matrix; scopeSize itself keeps its exact zero.
Matrix<float> Shape::getSizeMatrix() const {
    Matrix<float> z;
    for (int a = 0; a < 3; ++a)
        z(a, a) = clampedSize(scopeSize[a]);
    return z;
}

Matrix<float> Shape::getScopePlacement() const {
    Matrix<float> m;
    m.translate(scopeTranslation);
    m.rotate(scopeRotation);
    return m;
}

Matrix<float> Shape::getScopeMatrix() const {
    Matrix<float> m = getScopePlacement();
    m *= getSizeMatrix();
    return m;
}

Matrix<float> Shape::makePivotMatrix(const Vector3<float>& position, const Vector3<float>& orientation) {
    Matrix<float> m;
    m.translate(position);
    m.rotate(orientation);
    return m;
}

Matrix<float> Shape::getPivotMatrix() const {
    return makePivotMatrix(pivotPosition, pivotOrientation);
}

// Points go through the size, then the scope placement, then the pivot.
Matrix<float> Shape::getPivotScopeMatrix() const {
    Matrix<float> m = getPivotMatrix();
    m *= getScopeMatrix();
    return m;
}

// v is measured along the scope's own axes, so scopeRotation must already hold its final value
// when this is called.
void Shape::translateLocal(const Vector3<float>& v) {
    if (scopeRotation.x == 0.f && scopeRotation.y == 0.f && scopeRotation.z == 0.f)
        scopeTranslation += v;
    else
        scopeTranslation += Matrix<float>::makeRotation(scopeRotation).transformDirection(v);
}
