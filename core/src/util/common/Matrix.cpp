#include "util/math/Matrix.h"

#include <cmath>
#include <utility>

namespace util {

template <typename T> Matrix<T>::Matrix(const T* values) {
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
}

template <typename T> void Matrix<T>::multiply(Matrix& out, const Matrix& a, const Matrix& b) {
    // The sums of operator*= in the same order, written out so that the rows go in parallel.
    T r[16];
    for (int c = 0; c < 4; ++c) {
        const T* bc = b.m + 4 * c;
        for (int row = 0; row < 4; ++row)
            r[4 * c + row] =
                (((T(0) + a.m[row] * bc[0]) + a.m[4 + row] * bc[1]) + a.m[8 + row] * bc[2]) + a.m[12 + row] * bc[3];
    }
    for (int i = 0; i < 16; ++i)
        out.m[i] = r[i];
}

template <typename T> void Matrix<T>::translate(const Vector3<T>& p) {
    for (int row = 0; row < 4; ++row)
        m[12 + row] += m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z;
}

template <typename T> void Matrix<T>::translate(T x, T y, T z) {
    translate(Vector3<T>(x, y, z));
}

namespace {

// The row or column kept at position i of a minor without `skipped`.
constexpr int kept(int skipped, int i) {
    return i < skipped ? i : i + 1;
}

// Determinant of the 3 x 3 minor of a column-major 4 x 4 matrix without row R and column C. The
// indices are constants, so each of the sixteen minors is straight-line code; the expansion and
// its rounding are the same for every minor.
template <int R, int C, typename T> T minor3(const T* m) {
    auto e = [m](int r, int c) { return m[4 * kept(C, c) + kept(R, r)]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

template <int R, int C, typename T> void putCofactor(const T* m, T* k) {
    const T v = minor3<R, C>(m);
    k[4 * C + R] = (R + C) % 2 == 0 ? v : -v;
}

template <typename T, int... I> void putCofactors(const T* m, T* k, std::integer_sequence<int, I...>) {
    (putCofactor<I / 4, I % 4>(m, k), ...);
}

} // namespace

template <typename T> Matrix<T> Matrix<T>::cofactorMatrix() const {
    Matrix k;
    putCofactors(m, k.m, std::make_integer_sequence<int, 16>());
    return k;
}

template <typename T> T Matrix<T>::determinant() const {
    Matrix k = cofactorMatrix();
    T det = 0;
    for (int i = 0; i < 4; ++i)
        det += (*this)(i, 0) * k(i, 0);
    return det;
}

template <typename T> void Matrix<T>::invert(Matrix& out) const {
    Matrix k = cofactorMatrix();
    T det = 0;
    for (int i = 0; i < 4; ++i)
        det += (*this)(i, 0) * k(i, 0);
    if (std::fabs(det) < static_cast<T>(1e-25f))
        throw SingularMatrixException();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            out(row, col) = k(col, row) / det;
}

template class Matrix<float>;
template class Matrix<double>;

Plane transformPlane(const Matrix<float>& m, const Plane& plane) {
    Matrix<float> k = m.cofactorMatrix();
    Plane result;
    result.normal = k.transformDirection(plane.normal);
    result.normal.normalize();
    Vector3<float> q = m.transformPoint(plane.normal * -plane.d);
    result.d = -Vector3<float>::dot(result.normal, q);
    return result;
}

} // namespace util
