// Rotations of three angles in degrees, R = Rz * Ry * Rx applied to column vectors, and the
// angles of a rotation matrix.
#include "util/math/EulerAngles.h"
#include "util/math/Matrix.h"
#include "util/math/RotationMatrix.h"

#include <cmath>

namespace util {

// The sums of multiply, term by term from k = 0 on a zero start, so the rounding is the same;
// with the rows innermost each column of the product is one vector expression.
template <typename T> Matrix<T>& Matrix<T>::operator*=(const Matrix& b) {
    T r[16];
    for (int c = 0; c < 4; ++c) {
        const T* bc = b.m + 4 * c;
        for (int row = 0; row < 4; ++row)
            r[4 * c + row] = (((T(0) + m[row] * bc[0]) + m[4 + row] * bc[1]) + m[8 + row] * bc[2]) + m[12 + row] * bc[3];
    }
    for (int i = 0; i < 16; ++i)
        m[i] = r[i];
    return *this;
}

namespace {

// The shared rotation builders: single precision throughout for floats.
void fillRotation(Matrix<float>& out, float x, float y, float z) {
    createRotationMatrixF(out, x, y, z);
}
void fillRotation(Matrix<double>& out, double x, double y, double z) {
    createRotationMatrix(out, x, y, z);
}

} // namespace

template <typename T> Matrix<T> Matrix<T>::makeRotation(T x, T y, T z) {
    Matrix r;
    fillRotation(r, x, y, z);
    return r;
}

template <typename T> Matrix<T> Matrix<T>::makeRotation(const Vector3<T>& angles) {
    return makeRotation(angles.x, angles.y, angles.z);
}

template <typename T> void Matrix<T>::rotate(T x, T y, T z) {
    // The zero shortcut keeps the rounding of products that never rotate.
    if (x == T(0) && y == T(0) && z == T(0))
        return;
    *this *= makeRotation(x, y, z);
}

template <typename T> void Matrix<T>::rotate(const Vector3<T>& angles) {
    rotate(angles.x, angles.y, angles.z);
}

template <typename T> Vector3<T> Matrix<T>::toEulerAngles() const {
    const Matrix& m = *this;
    const T a = std::atan2(m(2, 1), m(2, 2));
    const T b = std::atan2(-m(2, 0), std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0)));
    const T sa = std::sin(a), ca = std::cos(a);
    const T c = std::atan2(sa * m(0, 2) - ca * m(0, 1), ca * m(1, 1) - sa * m(1, 2));
    const T toDegrees = static_cast<T>(57.29578f);
    return normalizeEulerAngles(Vector3<T>(a * toDegrees, b * toDegrees, c * toDegrees));
}

#define MOX_INSTANTIATE_ROTATION(T)                                                                                    \
    template Matrix<T>& Matrix<T>::operator*=(const Matrix<T>&);                                                       \
    template Matrix<T> Matrix<T>::makeRotation(T, T, T);                                                               \
    template Matrix<T> Matrix<T>::makeRotation(const Vector3<T>&);                                                     \
    template void Matrix<T>::rotate(T, T, T);                                                                          \
    template void Matrix<T>::rotate(const Vector3<T>&);                                                                \
    template Vector3<T> Matrix<T>::toEulerAngles() const;

MOX_INSTANTIATE_ROTATION(float)
MOX_INSTANTIATE_ROTATION(double)

#undef MOX_INSTANTIATE_ROTATION

} // namespace util
