#pragma once

#include <cmath>

namespace util {

// Texture coordinate or other 2D value.
template <typename T> struct Vector2 {
    T x{};
    T y{};

    constexpr Vector2() = default;
    constexpr Vector2(T x, T y) : x(x), y(y) {}

    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
};

// Position, direction or normal in 3D. Arithmetic stays in T; `length` takes the square root in T.
template <typename T> struct Vector3 {
    T x{};
    T y{};
    T z{};

    constexpr Vector3() = default;
    constexpr Vector3(T x, T y, T z) : x(x), y(y), z(z) {}

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(T s) const { return {x * s, y * s, z * s}; }
    Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

    T& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    const T& operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }

    T lengthSquared() const { return x * x + y * y + z * z; }
    T length() const { return std::sqrt(x * x + y * y + z * z); }

    // Makes the vector unit length. A length at or below 1e-25 (the float constant) cannot be
    // normalised: the vector becomes (0, 1, 0) and the result is false.
    bool normalize(T& outLength) {
        outLength = length();
        if (outLength > static_cast<T>(1e-25f)) {
            x /= outLength;
            y /= outLength;
            z /= outLength;
            return true;
        }
        x = 0;
        y = 1;
        z = 0;
        return false;
    }
    bool normalize() {
        T len;
        return normalize(len);
    }

    static T dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    // Angle in radians between two unit vectors, in the chord form that stays accurate near 0
    // and pi: lengths in T, arcsine in double.
    static T angle(const Vector3& a, const Vector3& b) {
        if (dot(a, b) < 0)
            return static_cast<T>(3.141592653589793 - 2.0 * std::asin(static_cast<double>((a + b).length()) / 2.0));
        return static_cast<T>(2.0 * std::asin(static_cast<double>((a - b).length()) / 2.0));
    }
};

} // namespace util
