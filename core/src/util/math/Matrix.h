#pragma once

#include "util/math/Vector.h"

#include <stdexcept>

namespace util {

// 4 x 4 matrix stored column by column: element (row r, column c) sits at index 4c + r, so the
// translation is in indices 12 to 14. Points are column vectors: p' = M * (p, 1). A default
// matrix is the identity. The float and double forms are instantiated in Matrix.cpp.
template <typename T> class Matrix {
public:
    class SingularMatrixException : public std::runtime_error {
    public:
        SingularMatrixException() : std::runtime_error("Matrix is singular, operation not possible.") {}
    };

    Matrix() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // The 16 values in storage order.
    explicit Matrix(const T* values);

    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }
    T& operator()(int row, int col) { return m[4 * col + row]; }
    const T& operator()(int row, int col) const { return m[4 * col + row]; }

    void setIdentity() { *this = Matrix(); }
    // out = a * b; out may be a or b.
    static void multiply(Matrix& out, const Matrix& a, const Matrix& b);
    // this = this * translate(p).
    void translate(const Vector3<T>& p);
    void translate(T x, T y, T z);
    // The upper 3 x 3 part applied to p, plus the translation; the fourth row is ignored.
    Vector3<T> transformPoint(const Vector3<T>& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // The upper 3 x 3 part applied to a direction.
    Vector3<T> transformDirection(const Vector3<T>& d) const {
        return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
                m[2] * d.x + m[6] * d.y + m[10] * d.z};
    }
    // Matrix of cofactors K(i, j) = (-1)^(i+j) minor(i, j); K = det * inverse transposed, so it
    // needs no division and also exists for singular matrices.
    Matrix cofactorMatrix() const;
    T determinant() const;
    // Throws SingularMatrixException when |det| < 1e-25; out is then left unchanged.
    void invert(Matrix& out) const;

    // Rotations from three angles in degrees about x, y and z (MatrixRotation.cpp).
    // this = this * b.
    Matrix& operator*=(const Matrix& b);
    // this = this * makeRotation(angles); nothing happens when all three angles are exactly 0.
    void rotate(T x, T y, T z);
    void rotate(const Vector3<T>& angles);
    // R = Rz(z) * Ry(y) * Rx(x) (util::createRotationMatrixF for floats), no translation.
    static Matrix makeRotation(T x, T y, T z);
    static Matrix makeRotation(const Vector3<T>& angles);
    // The three angles (degrees) of the rotation part, normalised by util::normalizeEulerAngles.
    Vector3<T> toEulerAngles() const;

    T m[16];
};

// Plane n . p + d = 0 with a unit normal.
struct Plane {
    Vector3<float> normal{0.f, 1.f, 0.f};
    float d = 0.f;
};

// The plane moved by M: the normal by the cofactor matrix (renormalised, (0, 1, 0) when it
// vanishes), the plane's point nearest the origin by M.
Plane transformPlane(const Matrix<float>& m, const Plane& plane);

extern template class Matrix<float>;
extern template class Matrix<double>;

} // namespace util
