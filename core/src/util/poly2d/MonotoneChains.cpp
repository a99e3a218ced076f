// Segments and monotone chains of a convex ring, with lookups by arc length and coordinate.
#include "util/poly2d/LargestRectangle.h"

#include <cfloat>
#include <cmath>

namespace util {

namespace {

using P2 = Vector2<float>;

float at(const P2& p, int axis) {
    return axis == 0 ? p.x : p.y;
}

float distance(const P2& a, const P2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

LineSegment2d::LineSegment2d(const P2& a, const P2& b) : start(a), end(b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // Near-vertical segments get a finite extreme slope instead of dividing by a dx close to zero.
    // The sign follows dy / dx, and a zero-length segment gets +FLT_MAX.
    if (dx >= 0.f && dx < 1e-25f)
        slope = dy >= 0.f ? FLT_MAX : -FLT_MAX;
    else if (dx < 0.f && dx > -1e-25f)
        slope = dy >= 0.f ? -FLT_MAX : FLT_MAX;
    else
        slope = dy / dx;
    intercept = a.y - slope * a.x;
    length = std::sqrt(dx * dx + dy * dy);
}

P2 LineSegment2d::intersectClamped(const P2& q, float k) const {
    // A second point one unit to the right gives the line slope k. For the segment (0,0)-(4,4), q
    // = (0,2) and k = -1, the intercepts are 0 and 2, so x = (0 - 2) / (-1 - 1) = 1 and the
    // crossing is (1,1).
    const LineSegment2d line(q, P2(q.x + 1.f, q.y + k));
    const float x = (intercept - line.intercept) / (line.slope - slope);
    const P2 crossing(x, slope * x + intercept);
    const float toStart = distance(crossing, start), toEnd = distance(crossing, end);
    // A point on the segment's line lies between the ends exactly when neither distance exceeds
    // the length. Parallel lines give an infinite or NaN crossing, which fails this test and ends
    // up returning end.
    if (toStart <= length && toEnd <= length)
        return crossing;
    return toStart < toEnd ? start : end;
}

void MonotoneChain::addEdge(const P2& a, const P2& b) {
    // The edge and the total length must grow together, because pointAt and parameterAt divide by
    // that total.
    edges.emplace_back(a, b);
    length += edges.back().length;
}

std::vector<P2> MonotoneChain::vertices() const {
    std::vector<P2> out;
    out.reserve(edges.size() + 1);
    for (const LineSegment2d& e : edges)
        out.push_back(e.start);
    out.push_back(lastVertex());
    return out;
}

P2 MonotoneChain::pointAt(float t) const {
    if (edges.empty())
        return firstVertex();
    // Each edge passed takes its share of the arc length off t. With edges of length 1 and 3 and t
    // = 0.5, the first takes 0.25 and the rest is 0.25 / 0.75, a third of the way along the
    // second.
    for (const LineSegment2d& e : edges) {
        const float share = e.length / length;
        if (t <= share) {
            const float f = share > 0.f ? t / share : 0.f;
            return P2(e.start.x + (e.end.x - e.start.x) * f, e.start.y + (e.end.y - e.start.y) * f);
        }
        t -= share;
    }
    // Reached when t exceeds 1, or when rounding leaves a remainder after the last share.
    return lastVertex();
}

float MonotoneChain::parameterAt(int axis, float v) const {
    if (edges.empty())
        return 0.f;
    const float v0 = at(firstVertex(), axis), v1 = at(lastVertex(), axis);
    // The end vertices alone decide the direction, so the coordinate must not turn back within the
    // chain.
    const bool rising = v0 < v1;
    if (rising ? v < v0 : v > v0)
        return -1.f;
    if (rising ? v > v1 : v < v1)
        return 2.f;
    float sum = 0.f;
    for (const LineSegment2d& e : edges) {
        const float s = at(e.start, axis), en = at(e.end, axis);
        if (rising ? v <= en : v >= en) {
            // An edge flat in the coordinate gives its start rather than a division by zero.
            const float span = rising ? en - s : s - en;
            const float f = span != 0.f ? (rising ? v - s : s - v) / span : 0.f;
            // With two edges of length 2 rising from y = 0 to 2 and from 2 to 3, y = 2.5 gives sum
            // 2 and f 0.5, hence (2 + 1) / 4 = 0.75.
            return (sum + f * e.length) / length;
        }
        sum += e.length;
    }
    return 1.f;
}

float MonotoneChain::parameterAtX(float x) const {
    return parameterAt(0, x);
}

float MonotoneChain::parameterAtY(float y) const {
    return parameterAt(1, y);
}

MonotoneChains splitIntoMonotoneChains(const Polygon2d& polygon) {
    const std::vector<P2>& p = polygon.points;
    const std::size_t n = p.size();
    std::size_t l = 0, b = 0, r = 0, t = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (p[i].x < p[l].x)
            l = i;
        if (p[i].y < p[b].y)
            b = i;
        if (p[i].x > p[r].x)
            r = i;
        if (p[i].y > p[t].y)
            t = i;
    }
    MonotoneChains chains;
    if (n == 0)
        return chains;
    const std::size_t ends[5] = {l, b, r, t, l};
    for (int c = 0; c < 4; ++c) {
        MonotoneChain& chain = chains[static_cast<std::size_t>(c)];
        const std::size_t first = ends[c], last = ends[c + 1];
        // Two extremes at the same vertex leave a chain without edges. The square (0,0), (1,0),
        // (1,1), (0,1) has L = B = 0, so LB is empty and TL runs 2, 3, 0.
        for (std::size_t i = first; i != last; i = (i + 1) % n)
            chain.addEdge(p[i], p[(i + 1) % n]);
        // Set for edgeless chains too, since firstVertex and lastVertex read their points from
        // these two segments.
        chain.before = LineSegment2d(p[(first + n - 1) % n], p[first]);
        chain.after = LineSegment2d(p[last], p[(last + 1) % n]);
    }
    return chains;
}

} // namespace util
