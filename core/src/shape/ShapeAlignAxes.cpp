// Pivot and scope on the world axes, or one scope axis on a world or object axis with the other
// two as close to the current scope axes as that allows.
#include "shape/Shape.h"

#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/math/EulerAngles.h"
#include "util/RuntimeErrorST.h"

using util::Matrix;
using util::Vector3;

namespace {

Matrix<float> objectTransform(const Shape& shape) {
    Matrix<float> x = shape.getPivotScopeMatrix();
    x *= shape.geometry->getGeometryToScopeTrafo();
    return x;
}

} // namespace

void Shape::alignScopeToAxes(const Matrix<float>& a) {
    Matrix<float> rn;
    a.invert(rn);
    reseat(rn, rn.toEulerAngles(), getPivotMatrix(), objectTransform(*this), false);
}

void Shape::alignScopeToAxis(int code, const Matrix<float>& a) {
    if (code == 10) {
        alignScopeToAxes(a);
        return;
    }
    util::AxisFrame frame;
    if (code == 6) {
        // The object axes as they are.
    } else if (code == 0 || code == 1 || code == 2 || code == 7 || code == 8 || code == 9) {
        Matrix<float> c = a;
        c.rotate(pivotOrientation);
        c.rotate(scopeRotation);
        frame = util::makeAxisAlignedFrame(c, code < 3 ? code : code - 7);
        Matrix<float> inverse;
        a.invert(inverse);
        frame.x = inverse.transformDirection(frame.x);
        frame.y = inverse.transformDirection(frame.y);
        frame.z = inverse.transformDirection(frame.z);
    } else if (code == 3 || code == 4 || code == 5) {
        Matrix<float> c;
        c.rotate(pivotOrientation);
        c.rotate(scopeRotation);
        frame = util::makeAxisAlignedFrame(c, code - 3);
    } else {
        throw util::RuntimeErrorST("unsupported axis!");
    }
    const Vector3<float> angles = util::axesToEulerAngles(frame.x, frame.y, frame.z);
    Matrix<float> rn;
    rn.rotate(angles);
    reseat(rn, angles, getPivotMatrix(), objectTransform(*this), false);
}
