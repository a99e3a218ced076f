/*
 * Answers point queries on a closed ring read through ring.at, and interpolates between values
 * without leaving their range. The ring functions step between the last and first corner
 * themselves, so the ring needs no repeated closing corner. No state is kept between calls.
 */
#include "util/poly2d/rings/IndexedRing.h"

#include <algorithm>

namespace util::poly2d {

bool ringInteriorPoint(const IndexedRing& ring, int orientation, double& x, double& y) {
    const std::size_t n = ring.count;
    if (n == 3) {
        constexpr double third = 1.0 / 3.0;
        x = (ring.at(0).x + ring.at(1).x + ring.at(2).x) * third;
        y = (ring.at(0).y + ring.at(1).y + ring.at(2).y) * third;
        return true;
    }
    // x and y stay untouched when false is returned.
    if (n < 3)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2<double>& v = ring.at(i);
        const std::size_t nextIndex = (i + 1) % n;
        const std::size_t prevIndex = (i + n - 1) % n;
        const Vector2<double>& g = ring.at(orientation == 1 ? nextIndex : prevIndex);
        const Vector2<double>& m = ring.at(orientation == 1 ? prevIndex : nextIndex);
        // Twice the signed area of the corner triangle. Choosing g and m by orientation makes it
        // positive at corners that turn in the ring's direction; flat and reflex corners are
        // skipped.
        const double u = (g.x - v.x) * (m.y - v.y) - (g.y - v.y) * (m.x - v.x);
        if (!(u > 0.0))
            continue;
        // The corner inside the triangle (v, g, m) nearest to v, by its barycentric weight of v.
        double best = u;
        const Vector2<double>* chosen = nullptr;
        for (std::size_t k = 2; k < n - 1; ++k) {
            const Vector2<double>& c = ring.at((i + k) % n);
            const double f = (c.x - v.x) * (m.y - v.y) - (c.y - v.y) * (m.x - v.x);
            const double e = (c.y - v.y) * (g.x - v.x) - (c.x - v.x) * (g.y - v.y);
            const double weight = u - f - e;
            if (f > 0.0 && e > 0.0 && weight > 0.0 && weight < best) {
                best = weight;
                chosen = &c;
            }
        }
        if (chosen != nullptr) {
            x = (v.x + chosen->x) * 0.5;
            y = (v.y + chosen->y) * 0.5;
        } else {
            x = (v.x + g.x + m.x) / 3.0;
            y = (v.y + g.y + m.y) / 3.0;
        }
        return true;
    }
    return false;
}

bool pointInIndexedRing(const Vector2<double>& point, const IndexedRing& ring) {
    if (ring.count == 0)
        return false;
    bool inside = false;
    const Vector2<double>* a = &ring.at(ring.count - 1);
    for (std::size_t i = 0; i < ring.count; ++i) {
        const Vector2<double>& b = ring.at(i);
        // The height test needs one end above the point and the other not, so horizontal edges
        // drop out and b.y - a->y is never zero in the division.
        if ((b.y > point.y) != (a->y > point.y) && (point.y - a->y) / (b.y - a->y) * (b.x - a->x) + a->x > point.x)
            inside = !inside;
        a = &b;
    }
    return inside;
}

double interpolateClampedComponent(double p, double q, double t) {
    if (p == q)
        return p;
    const double v = p * (1.0 - t) + q * t;
    const double lo = std::min(p, q);
    const double hi = std::max(p, q);
    // Clamping covers rounding and a t outside 0 to 1: p = 2, q = 4, t = 1.5 gives 5, cut to 4.
    return v < lo ? lo : std::min(hi, v);
}

Vector2<double> interpolateClamped(const Vector2<double>& a, const Vector2<double>& b, double t) {
    return {interpolateClampedComponent(a.x, b.x, t), interpolateClampedComponent(a.y, b.y, t)};
}

} // namespace util::poly2d
