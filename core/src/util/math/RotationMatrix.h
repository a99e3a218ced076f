#pragma once

#include "util/math/Matrix.h"

namespace util {

// R = Rz(z) * Ry(y) * Rx(x) from angles in degrees, column-major; the last row and the
// translation are the identity's. The double form converts degrees with the widened single-
// precision factor 0.017453292, the single-precision form computes in float throughout.
void createRotationMatrix(Matrix<double>& out, double x, double y, double z);
void createRotationMatrixF(Matrix<float>& out, float x, float y, float z);

} // namespace util
