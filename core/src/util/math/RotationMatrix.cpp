#include "util/math/RotationMatrix.h"

#include <cmath>

namespace util {

namespace {

template <typename T> void fillRotation(Matrix<T>& out, T x, T y, T z, T degree) {
    const T cx = std::cos(x * degree), sx = std::sin(x * degree);
    const T cy = std::cos(y * degree), sy = std::sin(y * degree);
    const T cz = std::cos(z * degree), sz = std::sin(z * degree);
    out.setIdentity();
    out.m[0] = cz * cy;
    out.m[1] = sz * cy;
    out.m[2] = -sy;
    out.m[4] = cz * sy * sx - sz * cx;
    out.m[5] = sz * sy * sx + cz * cx;
    out.m[6] = cy * sx;
    out.m[8] = cz * sy * cx + sz * sx;
    out.m[9] = sz * sy * cx - cz * sx;
    out.m[10] = cy * cx;
}

} // namespace

void createRotationMatrix(Matrix<double>& out, double x, double y, double z) {
    fillRotation(out, x, y, z, 0.01745329238474369);
}

void createRotationMatrixF(Matrix<float>& out, float x, float y, float z) {
    fillRotation(out, x, y, z, 0.017453292f);
}

} // namespace util
