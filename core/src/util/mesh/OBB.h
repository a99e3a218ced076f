#pragma once

// Header-only so that the codecs library can instantiate it too.
#include "util/math/Matrix.h"
#include "util/math/Vector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace util {

// A convex body as the GJK distance search sees it: its farthest point in a direction and a
// point inside it.
template <typename S> class GJKConvex {
public:
    virtual ~GJKConvex() = default;
    virtual Vector3<S> support(const Vector3<S>& direction) const = 0;
    virtual Vector3<S> getCenter() const = 0;

    // Distance to the other body by GJK on the difference this - other: 0 when they touch or
    // intersect (within 1e-4), -1 when 50 iterations do not converge.
    S distance(const GJKConvex& other) const;
};

namespace gjk {

template <typename S> S dot(const Vector3<S>& a, const Vector3<S>& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The point of the segment a-b closest to the origin, when it lies strictly inside the segment.
template <typename S> bool closestOnSegment(const Vector3<S>& a, const Vector3<S>& b, Vector3<S>& out) {
    const Vector3<S> ab = b - a;
    const S len2 = dot(ab, ab);
    if (len2 < S(1e-12))
        return false;
    const S t = -dot(a, ab) / len2;
    if (!(t > 0 && t < 1))
        return false;
    out = a + ab * t;
    return true;
}

// The origin's projection onto the plane of a, b, c, when it lies strictly inside the triangle.
template <typename S>
bool closestOnTriangle(const Vector3<S>& a, const Vector3<S>& b, const Vector3<S>& c, Vector3<S>& out) {
    const Vector3<S> n = Vector3<S>::cross(b - a, c - a);
    const S n2 = dot(n, n);
    if (n2 < S(1e-12))
        return false;
    const Vector3<S> p = n * (dot(a, n) / n2);
    if (!(dot(Vector3<S>::cross(b - a, p - a), n) > 0 && dot(Vector3<S>::cross(c - b, p - b), n) > 0 &&
          dot(Vector3<S>::cross(a - c, p - c), n) > 0))
        return false;
    out = p;
    return true;
}

// Whether the origin lies strictly inside the tetrahedron.
template <typename S>
bool originInTetrahedron(const Vector3<S>& a, const Vector3<S>& b, const Vector3<S>& c, const Vector3<S>& d) {
    const Vector3<S> ab = b - a, ac = c - a, ad = d - a;
    const S det = dot(ab, Vector3<S>::cross(ac, ad));
    if (std::fabs(det) < S(1e-12))
        return false;
    // Barycentric coordinates of the origin by Cramer's rule.
    const Vector3<S> ao = a * S(-1);
    const S u = dot(ao, Vector3<S>::cross(ac, ad)) / det;
    const S v = dot(ab, Vector3<S>::cross(ao, ad)) / det;
    const S w = dot(ab, Vector3<S>::cross(ac, ao)) / det;
    return u > 0 && v > 0 && w > 0 && u + v + w < 1;
}

// Reduces the simplex, whose last point is the new support point w, to the smallest sub-simplex
// holding w with the point closest to the origin; v receives that point. True when the origin
// lies inside the tetrahedron.
template <typename S> bool reduceSimplex(std::vector<Vector3<S>>& simplex, Vector3<S>& v) {
    const Vector3<S> w = simplex.back();
    const std::size_t old = simplex.size() - 1;
    if (old == 3 && originInTetrahedron(w, simplex[0], simplex[1], simplex[2])) {
        v = Vector3<S>{0, 0, 0};
        return true;
    }
    std::vector<Vector3<S>> best{w};
    Vector3<S> bestPoint = w;
    S bestDist = dot(w, w);
    Vector3<S> p;
    for (std::size_t i = 0; i < old; ++i)
        if (closestOnSegment(w, simplex[i], p) && dot(p, p) < bestDist) {
            bestDist = dot(p, p), bestPoint = p;
            best = {simplex[i], w};
        }
    for (std::size_t i = 0; i < old; ++i)
        for (std::size_t j = i + 1; j < old; ++j)
            if (closestOnTriangle(w, simplex[i], simplex[j], p) && dot(p, p) < bestDist) {
                bestDist = dot(p, p), bestPoint = p;
                best = {simplex[i], simplex[j], w};
            }
    simplex = best;
    v = bestPoint;
    return false;
}

} // namespace gjk

template <typename S> S GJKConvex<S>::distance(const GJKConvex& other) const {
    constexpr S TOLERANCE = S(1e-4);
    constexpr int MAX_ITERATIONS = 50;
    Vector3<S> v = getCenter() - other.getCenter();
    S dist = v.length();
    if (dist > TOLERANCE) {
        std::vector<Vector3<S>> simplex;
        S lower = 0;
        for (int iterations = 0;;) {
            if (iterations > MAX_ITERATIONS - 1)
                return -1;
            const Vector3<S> w = support(v * S(-1)) - other.support(v);
            lower = std::max(lower, gjk::dot(w, v) / dist);
            if (dist - lower <= TOLERANCE)
                break;
            simplex.push_back(w);
            gjk::reduceSimplex(simplex, v);
            dist = v.length();
            ++iterations;
            if (dist <= TOLERANCE) {
                if (iterations < MAX_ITERATIONS)
                    break;
                return -1;
            }
        }
    }
    return dist < TOLERANCE ? 0 : dist;
}

// An oriented box: three orthonormal axes, the half lengths along them and the centre.
template <typename S> class OBB : public GJKConvex<S> {
public:
    Vector3<S> axis0{1, 0, 0};
    Vector3<S> axis1{0, 1, 0};
    Vector3<S> axis2{0, 0, 1};
    Vector3<S> halfSize{0, 0, 0};
    Vector3<S> center{0, 0, 0};

    OBB() = default;
    // The image of the unit cube under m: columns 0 to 2 are the edge vectors, column 3 the
    // corner. An edge shorter than 1.1e-5 gives half extent 0 and the axis (0, 1, 0).
    explicit OBB(const Matrix<S>& m) {
        Vector3<S>* axes[3] = {&axis0, &axis1, &axis2};
        center = Vector3<S>{m[12], m[13], m[14]};
        Vector3<S> half[3];
        for (int i = 0; i < 3; ++i) {
            const Vector3<S> c{m[4 * i], m[4 * i + 1], m[4 * i + 2]};
            if (!(dot(c, c) <= S(1.2100000189011917e-10))) {
                half[i] = c * S(0.5);
                center = center + half[i];
            }
        }
        for (int i = 0; i < 3; ++i) {
            const S length = half[i].length();
            halfSize[i] = length;
            *axes[i] = length > S(1e-25) ? Vector3<S>{half[i].x / length, half[i].y / length, half[i].z / length}
                                         : Vector3<S>{0, 1, 0};
        }
    }

    // The corner farthest in the direction (ties on an axis take the positive side).
    Vector3<S> support(const Vector3<S>& direction) const override {
        const S s0 = dot(axis0, direction) >= 0 ? 1 : -1;
        const S s1 = dot(axis1, direction) >= 0 ? 1 : -1;
        const S s2 = dot(axis2, direction) >= 0 ? 1 : -1;
        Vector3<S> p = center;
        for (int i = 0; i < 3; ++i)
            p[i] += s0 * halfSize.x * axis0[i] + s1 * halfSize.y * axis1[i] + s2 * halfSize.z * axis2[i];
        return p;
    }
    Vector3<S> getCenter() const override { return center; }

private:
    static S dot(const Vector3<S>& a, const Vector3<S>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
};

} // namespace util
