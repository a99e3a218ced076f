/*
 * Builds and combines the scene model's 4 x 4 matrices. The builders start from the identity that
 * a default Matrix holds and change only their own elements. The product applies its right operand
 * to a point first, and rotation relies on this when it chains single-axis turns.
 */
#include "fbx/file/Matrix.h"

#include <cmath>
#include <numbers>

namespace fbx {

namespace {

Matrix axisRotation(int axis, double degrees) {
    Matrix r;
    if (degrees == 0.0)
        return r;
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The next two axes in cyclic order span the plane that turns. For axis 2 they are 0 and 1, so
    // 90 degrees takes the x axis to the y axis.
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    r(i, i) = c;
    r(i, j) = -s;
    r(j, i) = s;
    r(j, j) = c;
    return r;
}

} // namespace

Matrix Matrix::operator*(const Matrix& b) const {
    Matrix out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += (*this)(r, k) * b(k, c);
            out(r, c) = sum;
        }
    return out;
}

// The bottom row is not read and nothing is divided by w, so this suits affine matrices only.
Vec3 Matrix::transformPoint(const Vec3& p) const {
    Vec3 out{};
    for (int r = 0; r < 3; ++r)
        out[static_cast<std::size_t>(r)] =
            (*this)(r, 0) * p[0] + (*this)(r, 1) * p[1] + (*this)(r, 2) * p[2] + (*this)(r, 3);
    return out;
}

// Lengths lose the sign: a scaling by -2 reports 2.
Vec3 Matrix::axisScales() const {
    Vec3 out{};
    for (int c = 0; c < 3; ++c)
        out[static_cast<std::size_t>(c)] = std::hypot((*this)(0, c), (*this)(1, c), (*this)(2, c));
    return out;
}

Matrix Matrix::rotationInverse() const {
    Matrix out;
    // Only the 3 x 3 part is written; out keeps the identity's zero translation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out(r, c) = (*this)(c, r);
    return out;
}

Matrix Matrix::translation(const Vec3& t) {
    Matrix out;
    out.m[12] = t[0];
    out.m[13] = t[1];
    out.m[14] = t[2];
    return out;
}

Matrix Matrix::scaling(const Vec3& s) {
    Matrix out;
    out.m[0] = s[0];
    out.m[5] = s[1];
    out.m[10] = s[2];
    return out;
}

Matrix Matrix::rotation(const Vec3& degrees, int order) {
    // The axes in the order they act on a point; the first acts first, so it stands rightmost.
    static constexpr int ORDERS[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // Order 2 picks the axes 1, 2, 0, and the loop then yields Rx * Rz * Ry.
    const int* axes = ORDERS[order >= 0 && order < 6 ? order : 0];
    Matrix out;
    for (int i = 0; i < 3; ++i)
        out = axisRotation(axes[i], degrees[static_cast<std::size_t>(axes[i])]) * out;
    return out;
}

} // namespace fbx
