// Ray casts against the edges of one ring, in float, for the convex decomposition.
#include "util/poly2d/Polygon2d.h"

#include <cmath>
#include <limits>

namespace util {

namespace {

using P2 = Vector2<float>;

constexpr float ON_EDGE = 8e-4f;
constexpr float NEIGHBOUR_SNAP = 1.6e-3f;

float cross(float ax, float ay, float bx, float by) {
    return ax * by - ay * bx;
}

struct Hit {
    // Infinity lets the first accepted hit pass the nearer-than test in cast, and edge -1 marks
    // that there was none.
    float u = std::numeric_limits<float>::infinity();
    P2 point;
    std::int32_t edge = -1;
};

// The ray o + u d for u > uMin against every edge that `skip` lets through; `sideOf` (when given)
// must lie at least ON_EDGE on the left of a counted edge.
template <typename Skip>
void cast(const std::vector<P2>& points, const P2& o, float dx, float dy, float uMin, const P2* sideOf, Skip skip,
          P2& hitOut, std::int32_t& edgeOut) {
    const std::size_t n = points.size();
    Hit proper, near;
    for (std::size_t i = 0; i < n; ++i) {
        if (skip(i))
            continue;
        const P2& s = points[i];
        const P2& e = points[(i + 1) % n];
        const float ex = e.x - s.x, ey = e.y - s.y;
        const float len = std::sqrt(ex * ex + ey * ey);
        if (sideOf != nullptr) {
            // Signed distance of the point from the edge's line, positive on the left. A
            // zero-length edge gives NaN and slips past this test, but the zero denominator below
            // drops it.
            const float left = (sideOf->x - s.x) * (-ey / len) + (sideOf->y - s.y) * (ex / len);
            if (left < ON_EDGE)
                continue;
        }
        const float denominator = cross(dx, dy, ex, ey);
        if (std::fabs(denominator) < 1e-25f)
            continue;
        const float wx = s.x - o.x, wy = s.y - o.y;
        // Solves o + u d = s + t e with cross products. From (0,0) along (1,0), the edge
        // (2,-1)-(2,3) has denominator 4, u = 8 / 4 = 2 and t = 1 / 4, so the hit is (2,0).
        const float u = cross(wx, wy, ex, ey) / denominator;
        const float t = cross(wx, wy, dx, dy) / denominator;
        if (!(u > uMin))
            continue;
        // Turns the distance ON_EDGE into a fraction of this edge. Edges shorter than that get no
        // slack, as the fraction would exceed 1.
        const float slack = len < ON_EDGE ? 0.f : ON_EDGE / len;
        Hit* keep = nullptr;
        if (t >= 0.f && t <= 1.f)
            keep = &proper;
        else if ((t > -slack && t < 0.f) || (t > 1.f && t < 1.f + slack))
            keep = &near;
        // The strict comparison keeps the lower edge index when two hits are equally far.
        if (keep == nullptr || !(u < keep->u))
            continue;
        keep->u = u;
        keep->point = P2(o.x + u * dx, o.y + u * dy);
        keep->edge = static_cast<std::int32_t>(i);
    }
    const Hit* result = &proper;
    // Without a proper hit its u is infinite and neighbour is false, so any near hit wins.
    if (near.edge >= 0 && near.u < proper.u) {
        const bool neighbour = proper.edge >= 0 && (static_cast<std::size_t>(proper.edge) == (near.edge + 1) % n ||
                                                    static_cast<std::size_t>(near.edge) == (proper.edge + 1) % n);
        const float gap = std::hypot(proper.point.x - near.point.x, proper.point.y - near.point.y);
        if (!(neighbour && gap <= NEIGHBOUR_SNAP))
            result = &near;
    }
    edgeOut = result->edge;
    // On a miss the caller's hit point keeps its old value, so the edge must be checked first.
    if (result->edge >= 0)
        hitOut = result->point;
}

} // namespace

bool Polygon2d::isReflexVertex(std::size_t i) const {
    const std::size_t n = points.size();
    if (n < 4)
        return false;
    const P2& p = points[(i + n - 1) % n];
    const P2& v = points[i];
    const P2& q = points[(i + 1) % n];
    // Collinear neighbours give a cross product of 0 and do not count as reflex.
    return cross(v.x - p.x, v.y - p.y, q.x - v.x, q.y - v.y) < 0.f;
}

void Polygon2d::castEdgeExtension(std::size_t a, std::size_t b, Vector2<float>& hit, std::int32_t& edge,
                                  bool sideTest) const {
    const std::size_t n = points.size();
    const P2& pa = points[a];
    const P2& pb = points[b];
    // The direction is left unnormalised so that u = 1 falls exactly on a, and uMin = 1 then keeps
    // hits beyond it. With b = (0,0) and a = (2,0), a hit at (3,0) has u = 1.5.
    cast(
        points, pb, pa.x - pb.x, pa.y - pb.y, 1.f, sideTest ? &pb : nullptr,
        [&](std::size_t i) {
            const std::size_t j = (i + 1) % n;
            return i == a || i == b || j == a || j == b;
        },
        hit, edge);
}

void Polygon2d::castRay(const Vector2<float>& from, const Vector2<float>& direction, Vector2<float>& hit,
                        std::int32_t& edge) const {
    // No edge needs skipping by index: one that `from` lies on fails the left-side distance test.
    cast(
        points, from, direction.x, direction.y, 0.f, &from, [](std::size_t) { return false; }, hit, edge);
}

} // namespace util
