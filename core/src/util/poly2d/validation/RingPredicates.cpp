/*
 * Decides how rings touch, cross or nest from the signs of cross products, with no distance
 * tolerance. Edge pairs are first tested for meeting at all; where they meet at equal corners, the
 * chains through that corner tell a touch from a crossing. The containment tests combine a ray
 * cast on corners with this contact result, since corners alone cannot show edges that cross
 * elsewhere. Views read the multipolygon's positions in place, so it must outlive them.
 */
#include "util/poly2d/validation/RingPredicates.h"

#include "util/poly2d/multipolygon/MultiPolygon.h"

#include <algorithm>
#include <set>
#include <utility>

namespace util::poly2d {

namespace {

using Point = Vector2<double>;

int sign(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Side of p against the line through origin along direction.
int side(const Point& p, const Point& origin, const Point& direction) {
    // Right of the direction is positive: for origin (0,0), direction (1,0) and p (0,1) this is
    // 0*0 - 1*1 = -1, so left is -1.
    return sign((p.x - origin.x) * direction.y - (p.y - origin.y) * direction.x);
}

int sideOfSegment(const Point& p, const Point& a, const Point& b) {
    return side(p, a, Point(b.x - a.x, b.y - a.y));
}

bool boxesDisjoint(const Point& a0, const Point& a1, const Point& b0, const Point& b1) {
    return std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x) ||
           std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y);
}

bool edgesMeet(const Point& a0, const Point& a1, const Point& b0, const Point& b1) {
    const int sb0 = sideOfSegment(b0, a0, a1);
    const int sb1 = sideOfSegment(b1, a0, a1);
    const int sa0 = sideOfSegment(a0, b0, b1);
    const int sa1 = sideOfSegment(a1, b0, b1);
    if ((sb0 == sb1 && sb0 != 0) || (sa0 == sa1 && sa0 != 0))
        return false;
    // Past the test above, a product of 0 means an end point lies on the other edge's line, where
    // signs cannot tell collinear edges apart. The boxes decide then: (0,0)-(1,0) and (2,0)-(3,0)
    // have all signs 0 but are disjoint because 1 < 2.
    const bool bOneSide = sb0 * sb1 >= 0;
    const bool aOneSide = sa0 * sa1 >= 0;
    return !((aOneSide || bOneSide) && boxesDisjoint(a0, a1, b0, b1));
}

std::uint32_t nextOf(const RingView& r, std::uint32_t k) {
    return k + 1 == r.count ? 0 : k + 1;
}
std::uint32_t prevOf(const RingView& r, std::uint32_t k) {
    return k == 0 ? r.count - 1 : k - 1;
}

using PointKey = std::pair<double, double>;
PointKey keyOf(const Point& p) {
    return {p.x == 0.0 ? 0.0 : p.x, p.y == 0.0 ? 0.0 : p.y};
}

} // namespace

RingView RingView::of(const MultiPolygon& multiPolygon, std::size_t ring) {
    const MultiPolygon::Ring& r = multiPolygon.rings[ring];
    // Dereferences position, so callers must have ruled out null first.
    return {&multiPolygon, r.first, r.count, &multiPolygon.position->values()};
}

bool pointInRing(const Point& p, const RingView& ring, bool& onVertex) {
    onVertex = false;
    for (std::uint32_t k = 0; k < ring.count; ++k)
        if (ring[k] == p) {
            onVertex = true;
            return false;
        }
    bool inside = false;
    for (std::uint32_t k = 0; k < ring.count; ++k) {
        const Point& c = ring[k];
        const Point& q = ring[prevOf(ring, k)];
        // The half-open comparison counts a corner at the ray's height once and skips horizontal
        // edges, so c.y - q.y is never 0 here. For the square (0,0)-(2,2), the point (0,1) on the
        // left edge comes out inside and (2,1) on the right edge outside.
        if ((c.y > p.y) != (q.y > p.y) && p.x < (p.y - q.y) / (c.y - q.y) * (c.x - q.x) + q.x)
            inside = !inside;
    }
    return inside;
}

bool chainsCrossAtVertex(const Point& a0, const Point& v, const Point& a1, const Point& b0, const Point& b1) {
    const Point toA0(a0.x - v.x, a0.y - v.y);
    const Point fromA1(v.x - a1.x, v.y - a1.y);
    // Chain a is straight here, so b stays clear only if both its ends lie strictly on one side.
    if (side(a1, v, toA0) == 0)
        return !(side(b0, v, toA0) == side(b1, v, toA0) && side(b0, v, toA0) != 0);
    const int g = side(a1, v, toA0);
    const auto inside = [&](const Point& p) { return side(p, v, toA0) == g && side(p, a1, fromA1) == g; };
    const auto outside = [&](const Point& p) {
        if (inside(p))
            return false;
        const int s1 = side(p, v, toA0);
        const int s2 = side(p, a1, fromA1);
        // A point on one of the two arms is neither inside nor outside, so a chain that runs along
        // an arm counts as crossing. With v (0,0), a0 (1,0) and a1 (0,1), the point (1,1) is
        // inside, (-1,0) outside and (2,0) neither.
        return (s1 != 0 && (s2 != 0 || s1 == -g)) || (s1 == 0 && s2 == -g);
    };
    const bool apart = (inside(b0) && inside(b1)) || (outside(b0) && outside(b1));
    return !apart;
}

int ringsContact(const RingView& a, const RingView& b, bool tolerate) {
    bool touched = false;
    std::set<PointKey> tested;
    for (std::uint32_t i = 0; i < a.count; ++i) {
        const std::uint32_t i1 = nextOf(a, i);
        for (std::uint32_t j = 0; j < b.count; ++j) {
            const std::uint32_t j1 = nextOf(b, j);
            if (!edgesMeet(a[i], a[i1], b[j], b[j1]))
                continue;
            if (!tolerate)
                return 2;
            bool shared = false;
            for (std::uint32_t ca : {i, i1})
                for (std::uint32_t cb : {j, j1}) {
                    if (!(a[ca] == b[cb]))
                        continue;
                    // Set before the lookup, because several edge pairs meet at one corner and the
                    // later ones must not fall through to the unshared case below.
                    shared = true;
                    if (!tested.insert(keyOf(a[ca])).second)
                        continue;
                    if (chainsCrossAtVertex(a[prevOf(a, ca)], a[ca], a[nextOf(a, ca)], b[prevOf(b, cb)],
                                            b[nextOf(b, cb)]))
                        return 2;
                    touched = true;
                }
            if (!shared)
                return 2;
        }
    }
    return touched ? 1 : 0;
}

bool ringSelfIntersects(const RingView& r) {
    if (r.count < 4)
        return false;
    // Keyed by corner indices, not by position: a ring may pass one point several times, and each
    // pair of passes needs its own test. Ordering the pair matters because j1 wraps to 0.
    std::set<std::pair<std::uint32_t, std::uint32_t>> tested;
    for (std::uint32_t i = 0; i < r.count; ++i) {
        const std::uint32_t i1 = nextOf(r, i);
        // Neighbouring edges always share a corner, so they are left out here and, for the closing
        // edge, just below.
        for (std::uint32_t j = i + 2; j < r.count; ++j) {
            if (i == 0 && j == r.count - 1)
                continue;
            const std::uint32_t j1 = nextOf(r, j);
            if (!edgesMeet(r[i], r[i1], r[j], r[j1]))
                continue;
            bool shared = false;
            for (std::uint32_t ci : {i, i1})
                for (std::uint32_t cj : {j, j1}) {
                    if (!(r[ci] == r[cj]))
                        continue;
                    shared = true;
                    if (!tested.insert({std::min(ci, cj), std::max(ci, cj)}).second)
                        continue;
                    if (chainsCrossAtVertex(r[prevOf(r, ci)], r[ci], r[nextOf(r, ci)], r[prevOf(r, cj)],
                                            r[nextOf(r, cj)]))
                        return true;
                }
            if (!shared)
                return true;
        }
    }
    return false;
}

bool ringsOverlap(const RingView& a, const RingView& b) {
    bool onVertex = false;
    // If no edges meet, a ring lies wholly inside or outside the other, so one corner of each is
    // enough.
    if (a.count != 0 && (pointInRing(a[0], b, onVertex) || onVertex))
        return true;
    if (b.count != 0 && (pointInRing(b[0], a, onVertex) || onVertex))
        return true;
    return ringsContact(a, b, false) == 2;
}

bool ringInsideRing(const RingView& x, const RingView& y, bool& touch) {
    touch = false;
    bool everyVertexShared = true;
    for (std::uint32_t k = 0; k < x.count; ++k) {
        bool onVertex = false;
        if (pointInRing(x[k], y, onVertex)) {
            everyVertexShared = false;
            break;
        }
        if (!onVertex)
            return false;
        std::uint32_t j = 0;
        // Ends because onVertex guarantees an equal corner in y.
        while (!(y[j] == x[k]))
            ++j;
        // Running along an edge of y against its direction.
        if (k > 0 && x[k - 1] == y[nextOf(y, j)])
            return false;
    }
    // With every corner of x on y, no corner shows which side x is on; a corner of y strictly
    // inside x proves that x reaches beyond y.
    if (everyVertexShared) {
        for (std::uint32_t j = 0; j < y.count; ++j) {
            bool onVertex = false;
            if (pointInRing(y[j], x, onVertex))
                return false;
        }
    }
    const int contact = ringsContact(y, x, true);
    if (contact == 2)
        return false;
    touch = contact == 1;
    return true;
}

} // namespace util::poly2d
