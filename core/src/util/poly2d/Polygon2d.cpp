// Planar rings: rotation, area, centroid, containment and the two single-pass simplifications.
#include "util/poly2d/Polygon2d.h"

#include "util/math/RotationMatrix.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

struct D2 {
    double x, y;
};

D2 at(const std::vector<Vector2<float>>& p, std::size_t i) {
    return {static_cast<double>(p[i].x), static_cast<double>(p[i].y)};
}

double length(const D2& a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// One pass over the ring: vertex i goes when erase(prev, cur, next) says so and four or more
// points are left, and the same index is examined again.
template <typename Erase> void eraseInOnePass(std::vector<Vector2<float>>& points, Erase erase) {
    // After an erase, index i already holds the next vertex, so it stays put. The predecessor is
    // then the last surviving vertex, which means later decisions depend on earlier removals. For
    // i = 0 it is the ring's last point, which has not been examined yet.
    for (std::size_t i = 0; i < points.size();) {
        const std::size_t n = points.size();
        if (n >= 4 && erase(at(points, (i + n - 1) % n), at(points, i), at(points, (i + 1) % n)))
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

} // namespace

void Polygon2d::rotate(double degrees) {
    if (degrees == 0.0)
        return;
    Matrix<double> m;
    createRotationMatrix(m, 0.0, 0.0, degrees);
    for (Vector2<float>& p : points) {
        // Both old coordinates are read before p.x is overwritten, because the new y needs the old
        // x.
        const double x = p.x, y = p.y;
        p.x = static_cast<float>(m[0] * x + m[4] * y + m[12]);
        p.y = static_cast<float>(m[1] * x + m[5] * y + m[13]);
    }
}

double Polygon2d::getSignedArea() const {
    const std::size_t n = points.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const D2 a = at(points, (i + n - 1) % n), b = at(points, i);
        // Each term is the cross product of consecutive points, starting with the closing edge.
        // The triangle (0,0), (4,0), (0,3) sums to 12, twice its area of 6.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

Vector2<float> Polygon2d::getCentroid() const {
    const std::size_t n = points.size();
    if (n < 3)
        return {0.f, 0.f};
    double cross = 0.0, cx = 0.0, cy = 0.0, mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const D2 a = at(points, (i + n - 1) % n), b = at(points, i);
        const double c = a.x * b.y - b.x * a.y;
        cross += c;
        cx += (a.x + b.x) * c;
        cy += (a.y + b.y) * c;
        mx += b.x;
        my += b.y;
    }
    // A ring that encloses nothing has no area centroid; dividing by 0 would hand NaN on.
    if (cross == 0.0)
        return {static_cast<float>(mx / static_cast<double>(n)), static_cast<float>(my / static_cast<double>(n))};
    // The cross sum is already twice the area, so the usual divisor of six areas becomes 3 *
    // cross. For (0,0), (3,0), (0,3), cross is 9 and cx is 27, giving x = 1. A clockwise ring
    // flips both signs, and they cancel.
    return {static_cast<float>(cx / (3.0 * cross)), static_cast<float>(cy / (3.0 * cross))};
}

bool Polygon2d::contains(const Vector2<float>& p) const {
    const std::size_t n = points.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2<float>& a = points[i];
        const Vector2<float>& b = points[(i + n - 1) % n];
        // The half-open range makes a vertex between a lower and an upper edge count once, for the
        // lower edge. It also rejects horizontal edges, so the division by b.y - a.y never sees
        // zero.
        if (p.y > std::min(a.y, b.y) && p.y <= std::max(a.y, b.y) &&
            p.x > (p.y - a.y) / (b.y - a.y) * (b.x - a.x) + a.x)
            inside = !inside;
    }
    return inside;
}

void Polygon2d::simplifyByAngle(double tolerance) {
    if (tolerance < 0.0)
        return;
    eraseInOnePass(points, [&](const D2& prev, const D2& cur, const D2& next) {
        D2 u{prev.x - cur.x, prev.y - cur.y}, v{next.x - cur.x, next.y - cur.y};
        const double lu = length(u), lv = length(v);
        // A point that coincides with a neighbour has no angle and is dropped as a repeat.
        if (lu <= 1e-25 || lv <= 1e-25)
            return true;
        u = {u.x / lu, u.y / lu};
        v = {v.x / lv, v.y / lv};
        // The angle comes from half the chord between the unit vectors, which stays accurate near
        // 0 and near pi, where an arc cosine loses digits. Obtuse corners use u + v: for a
        // straight corner u = (-1,0) and v = (1,0), the sum is zero and the angle is exactly pi.
        const double angle = u.x * v.x + u.y * v.y >= 0.0
                                 ? 2.0 * std::asin(length({u.x - v.x, u.y - v.y}) / 2.0)
                                 : 3.141592653589793 - 2.0 * std::asin(length({u.x + v.x, u.y + v.y}) / 2.0);
        return std::fabs(angle - 3.141592653589793) <= tolerance;
    });
}

void Polygon2d::simplifyByDistance(double tolerance) {
    if (tolerance < 0.0)
        return;
    eraseInOnePass(points, [&](const D2& prev, const D2& cur, const D2& next) {
        const D2 d{next.x - prev.x, next.y - prev.y};
        const double l = length(d);
        // Coinciding neighbours define no line to measure from, so the corner stays.
        if (l <= 1e-25)
            return false;
        const D2 e{d.x / l, d.y / l};
        const D2 w{cur.x - prev.x, cur.y - prev.y};
        const double along = e.x * w.x + e.y * w.y;
        // The vector from cur to its foot on the line through prev and next. With prev (0,0), next
        // (4,0) and cur (1,0.5), along is 1 and r is (0,-0.5), so 0.25 is compared with the
        // tolerance.
        const D2 r{along * e.x - w.x, along * e.y - w.y};
        return r.x * r.x + r.y * r.y <= tolerance;
    });
}

double Polygon2d::getLongestEdgeLength() const {
    const std::size_t n = points.size();
    double longest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const D2 a = at(points, i), b = at(points, (i + 1) % n);
        // Squared lengths are enough for the comparison, which leaves a single root at the end.
        longest = std::max(longest, (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    return std::sqrt(longest);
}

} // namespace util
