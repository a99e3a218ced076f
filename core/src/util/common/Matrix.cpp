#include "util/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace util {

template <typename T> Matrix<T>::Matrix() {
    setIdentity();
}

template <typename T> Matrix<T>::Matrix(const T* values) {
    for (int i = 0; i < 16; ++i)
        m[i] = values[i];
}

template <typename T> void Matrix<T>::setIdentity() {
    static constexpr T IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(IDENTITY, IDENTITY + 16, m);
}

template <typename T> void Matrix<T>::multiply(Matrix& out, const Matrix& a, const Matrix& b) {
    T r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            T s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * k + row] * b.m[4 * c + k];
            r[4 * c + row] = s;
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

template <typename T> Vector3<T> Matrix<T>::transformPoint(const Vector3<T>& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

template <typename T> Vector3<T> Matrix<T>::transformDirection(const Vector3<T>& d) const {
    return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
            m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

namespace {

// The three indices left when one of 0..3 is skipped, ascending.
constexpr int KEPT[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};

// The cofactor of a column-major 4 x 4 matrix at (Row, Col): the determinant of its 3 x 3 minor
// without that row and column, negated where Row + Col is odd. Row and column are template
// arguments, so that every minor reads its elements at constant offsets.
template <typename T, int Row, int Col> void putCofactor(const T* m, Matrix<T>& k) {
    constexpr const int* rows = KEPT[Row];
    constexpr const int* cols = KEPT[Col];
    auto e = [&](int r, int c) { return m[4 * cols[c] + rows[r]]; };
    const T v = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    k(Row, Col) = ((Row + Col) % 2 == 0) ? v : -v;
}

template <typename T, int Row> void putCofactorRow(const T* m, Matrix<T>& k) {
    putCofactor<T, Row, 0>(m, k);
    putCofactor<T, Row, 1>(m, k);
    putCofactor<T, Row, 2>(m, k);
    putCofactor<T, Row, 3>(m, k);
}

} // namespace

template <typename T> Matrix<T> Matrix<T>::cofactorMatrix() const {
    Matrix k;
    putCofactorRow<T, 0>(m, k);
    putCofactorRow<T, 1>(m, k);
    putCofactorRow<T, 2>(m, k);
    putCofactorRow<T, 3>(m, k);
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
