#pragma once

#include <array>

// The scene model's 4 x 4 matrices: doubles stored column by column (element (row r, column c) at
// 4c + r, translation in 12 to 14), points as column vectors.
namespace fbx {

using Vec3 = std::array<double, 3>;

struct Matrix {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& operator()(int row, int col) { return m[static_cast<std::size_t>(4 * col + row)]; }
    double operator()(int row, int col) const { return m[static_cast<std::size_t>(4 * col + row)]; }
    Matrix operator*(const Matrix& b) const;
    bool operator==(const Matrix& other) const = default;

    Vec3 transformPoint(const Vec3& p) const;
    // The lengths of the three axis columns.
    Vec3 axisScales() const;
    // The transpose of the upper 3 x 3 part; the inverse of a pure rotation.
    Matrix rotationInverse() const;

    static Matrix translation(const Vec3& t);
    static Matrix scaling(const Vec3& s);
    // Euler angles in degrees, applied in the order given (0 XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY,
    // 5 ZYX; anything else as XYZ): XYZ is Rz * Ry * Rx.
    static Matrix rotation(const Vec3& degrees, int order = 0);
};

} // namespace fbx
