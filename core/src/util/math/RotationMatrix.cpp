#include "util/math/RotationMatrix.h"

#include <cmath>

namespace util {

namespace {

// sin and cos of a radian angle; most scopes turn about one or two axes only, and sin(+-0) = +-0
// and cos(+-0) = 1 exactly, so a zero angle needs no library call.
template <typename T> void sinCos(T radians, T& s, T& c) {
    if (radians == T(0)) {
        s = radians;
        c = T(1);
        return;
    }
    s = std::sin(radians);
    c = std::cos(radians);
}

template <typename T> void fillRotation(Matrix<T>& out, T x, T y, T z, T degree) {
    T cx, sx, cy, sy, cz, sz;
    sinCos(x * degree, sx, cx);
    sinCos(y * degree, sy, cy);
    sinCos(z * degree, sz, cz);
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
