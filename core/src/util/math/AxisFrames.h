#pragma once

#include "util/math/Matrix.h"
#include "util/math/Vector.h"

namespace util {

// Three unit axes of a right-handed orthonormal frame.
struct AxisFrame {
    Vector3<float> x{1.f, 0.f, 0.f};
    Vector3<float> y{0.f, 1.f, 0.f};
    Vector3<float> z{0.f, 0.f, 1.f};
};

// Column `column` of c plus its translation column, with component `dropped` set to 0, in out.
// Normalised and true when its length is at least 8e-4; otherwise false and left unnormalised.
bool projectMatrixAxis(const Matrix<float>& c, int column, int dropped, Vector3<float>& out);

// A frame whose axis k is the unit axis k and whose other axes follow the columns of c as closely
// as that allows.
AxisFrame makeAxisAlignedFrame(const Matrix<float>& c, int k);

// The rotation whose columns are the frame's axes.
Matrix<float> matrixFromAxes(const AxisFrame& frame);

// The transpose of the 3 x 3 part (the inverse of a rotation); no translation.
Matrix<float> transposedRotation(const Matrix<float>& m);

} // namespace util
