// The largest axis-parallel rectangle in a convex ring: rectangles touching the boundary with two
// opposite or three corners over every vertex and edge of the chains, a sampling pass as backup,
// and an optional perturbation into general position first.
#include "util/poly2d/LargestRectangle.h"

#include "util/math/RandomGenerator.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace util {

namespace {

using P2 = Vector2<float>;

// Share of the way to the vertex mean that a corner just outside the polygon may be pulled in.
constexpr float NUDGE = 0.01f;
constexpr float MIN_SAMPLED_AREA = 0.1f;
constexpr int SAMPLE_LEVELS = 20;

float at(const P2& p, int axis) {
    return axis == 0 ? p.x : p.y;
}

// Angle in degrees between the unit directions of two vectors ((0, 1) for a zero-length one).
float angleBetween(const P2& a, const P2& b) {
    Vector3<float> u{a.x, a.y, 0.f}, v{b.x, b.y, 0.f};
    u.normalize();
    v.normalize();
    return Vector3<float>::angle(u, v) * 57.29578f;
}

P2 minus(const P2& a, const P2& b) {
    return {a.x - b.x, a.y - b.y};
}

// Stands for "nothing found": its area is zero, so the first candidate with positive area replaces
// it.
Polygon2d zeroRectangle() {
    return Polygon2d(std::vector<P2>(4, P2(0.f, 0.f)));
}

bool isZero(const Polygon2d& p) {
    return std::all_of(p.points.begin(), p.points.end(), [](const P2& q) { return q.x == 0.f && q.y == 0.f; });
}

// The chain may not reach the value, which shows as a parameter outside 0 to 1. The negated test
// treats NaN the same way.
std::optional<P2> lookup(const MonotoneChain& chain, int axis, float value) {
    const float t = chain.parameterAt(axis, value);
    if (!(t >= 0.f && t <= 1.f))
        return std::nullopt;
    return chain.pointAt(t);
}

// The point of segment s with the given coordinate on the axis, by interpolation.
std::optional<P2> pointOnSegment(const LineSegment2d& s, int axis, float value) {
    const float a = at(s.start, axis), b = at(s.end, axis);
    if (a == b)
        return std::nullopt;
    const float t = (value - a) / (b - a);
    if (!(t >= 0.f && t <= 1.f))
        return std::nullopt;
    return P2(s.start.x + (s.end.x - s.start.x) * t, s.start.y + (s.end.y - s.start.y) * t);
}

// Touching ranges count as overlapping, so edges that share just one coordinate value are still
// tried.
bool rangesOverlap(const LineSegment2d& a, const LineSegment2d& b, int axis) {
    const float a0 = std::min(at(a.start, axis), at(a.end, axis)), a1 = std::max(at(a.start, axis), at(a.end, axis));
    const float b0 = std::min(at(b.start, axis), at(b.end, axis)), b1 = std::max(at(b.start, axis), at(b.end, axis));
    return a0 <= b1 && b0 <= a1;
}

// Offers corners given by role (BL, BR, TR, TL).
void offerByRole(double& best, Polygon2d& result, const std::array<P2, 4>& c) {
    offerRectangle(best, result, c[0], c[1], c[2], c[3]);
}

// Completes a rectangle from three boundary corners. `result` and `best` refer to the caller's
// variables, so each accepted offer raises the bar for the next one.
struct ThreeCorner {
    const Polygon2d& polygon;
    Polygon2d& result;
    double& best;
    int k;      // case number: roles of a, b, c are k, k + 1, k + 2
    int ab, bc; // shared coordinates

    // The free corner from the corners on a and c; offered when it passes the containment check.
    void offer(const P2& onA, const P2& onB, const P2& onC) {
        // In case 0 the corners are bottom left, bottom right and top right: (1,1), (4,1), (4,3)
        // give the free top left corner (1,3). Odd cases swap which neighbour supplies x and which
        // supplies y.
        P2 free = k % 2 == 0 ? P2(onA.x, onC.y) : P2(onC.x, onA.y);
        if (!polygon.containsOrNudge(free, NUDGE))
            return;
        std::array<P2, 4> corners;
        corners[static_cast<std::size_t>(k)] = onA;
        corners[static_cast<std::size_t>((k + 1) % 4)] = onB;
        corners[static_cast<std::size_t>((k + 2) % 4)] = onC;
        corners[static_cast<std::size_t>((k + 3) % 4)] = free;
        offerByRole(best, result, corners);
    }
};

// The corner of the edge triple's middle edge b: the midpoint between the crossings of b's line
// with the lines of a and c, or b's start when b is parallel to either.
P2 middleCorner(const LineSegment2d& a, const LineSegment2d& b, const LineSegment2d& c) {
    // Moving the corner along b changes width and height linearly; one is zero where b meets a,
    // the other where b meets c. Their product therefore has its extremum halfway between. With a:
    // y = -x, b: y = x - 4 and c: y = -x + 6 the crossings are at x = 2 and x = 5, and the corner
    // is (3.5, -0.5).
    if (b.slope == a.slope || b.slope == c.slope)
        return b.start;
    const float x1 = (a.intercept - b.intercept) / (b.slope - a.slope);
    const float x2 = (c.intercept - b.intercept) / (b.slope - c.slope);
    return P2((x1 + x2) / 2.f, ((a.slope * x1 + a.intercept) + (c.slope * x2 + c.intercept)) / 2.f);
}

bool liesOnMiddleEdge(const LineSegment2d& b, const P2& p) {
    // The point is already on b's line, so one coordinate within the edge's range is enough for an
    // edge running right or down; one running up and left is tested on both.
    return (b.start.x <= p.x && p.x <= b.end.x) || (b.start.y >= p.y && p.y >= b.end.y) ||
           (b.start.y <= p.y && p.y <= b.end.y && b.end.x <= p.x && p.x <= b.start.x);
}

// The sampling backup: chords across the top and the bottom at 19 levels, each completed by a
// lookup on the opposite chains.
void sampleRectangles(const Polygon2d& polygon, const MonotoneChains& chains, Polygon2d& result) {
    const MonotoneChain &lb = chains[0], &br = chains[1], &rt = chains[2], &tl = chains[3];
    const P2 l = lb.firstVertex(), b = br.firstVertex(), r = rt.firstVertex(), t = tl.firstVertex();
    // Starts from the area already found, so sampling can only improve the result.
    double best = result.getSignedArea();
    if (!tl.edges.empty() && !rt.edges.empty()) {
        // With the top at y = 10 and the side extremes at 4 and 6, the step is 0.2 and the levels
        // run from 9.8 down to 6.2. Staying above the higher extreme keeps both chord ends on the
        // two upper chains.
        const float step = (t.y - std::max(l.y, r.y)) / static_cast<float>(SAMPLE_LEVELS);
        if (step > 1e-8f)
            for (int k = 1; k < SAMPLE_LEVELS; ++k) {
                const float y = t.y - static_cast<float>(k) * step;
                const P2 p1 = tl.pointAt(tl.parameterAtY(y)), p2 = rt.pointAt(rt.parameterAtY(y));
                if (const std::optional<P2> q = lookup(lb, 0, p1.x)) {
                    P2 corner(p2.x, q->y);
                    if (polygon.containsOrNudge(corner, NUDGE)) {
                        offerRectangle(best, result, *q, corner, p2, p1);
                        continue;
                    }
                }
                // Second choice, dropping from the chord's right end instead. It runs when the
                // left end finds no point below or its completing corner is not contained.
                if (const std::optional<P2> q = lookup(br, 0, p2.x)) {
                    P2 corner(p1.x, q->y);
                    if (polygon.containsOrNudge(corner, NUDGE))
                        offerRectangle(best, result, corner, *q, p2, p1);
                }
            }
    }
    if (!lb.edges.empty() && !br.edges.empty()) {
        // Mirror image of the upper pass: the levels rise from the bottom vertex and stop below
        // the lower of the two side extremes.
        const float step = (std::min(r.y, l.y) - b.y) / static_cast<float>(SAMPLE_LEVELS);
        if (step > 1e-8f)
            for (int k = 1; k < SAMPLE_LEVELS; ++k) {
                const float y = b.y + static_cast<float>(k) * step;
                const P2 p1 = lb.pointAt(lb.parameterAtY(y)), p2 = br.pointAt(br.parameterAtY(y));
                if (const std::optional<P2> q = lookup(tl, 0, p1.x)) {
                    P2 corner(p2.x, q->y);
                    if (polygon.containsOrNudge(corner, NUDGE)) {
                        offerRectangle(best, result, p1, p2, corner, *q);
                        continue;
                    }
                }
                if (const std::optional<P2> q = lookup(rt, 0, p2.x)) {
                    P2 corner(p1.x, q->y);
                    if (polygon.containsOrNudge(corner, NUDGE))
                        offerRectangle(best, result, p1, p2, *q, corner);
                }
            }
    }
}

std::size_t edgeCount(const MonotoneChains& chains) {
    std::size_t n = 0;
    for (const MonotoneChain& c : chains)
        n += c.edges.size();
    return n;
}

} // namespace

// p is both input and output: it changes only when the moved point is accepted, so callers must
// build the rectangle from p after the call.
bool Polygon2d::containsOrNudge(Vector2<float>& p, float fraction) const {
    if (contains(p))
        return true;
    float mx = 0.f, my = 0.f;
    for (const P2& q : points) {
        mx += q.x;
        my += q.y;
    }
    const auto n = static_cast<float>(points.size());
    mx /= n;
    my /= n;
    const float keep = 1.f - fraction;
    // With the mean at (0,0) and a fraction of 0.01, (10,5) becomes (9.9,4.95).
    const P2 moved(mx + (p.x - mx) * keep, my + (p.y - my) * keep);
    if (!contains(moved))
        return false;
    p = moved;
    return true;
}

// An axis-parallel rectangle fails, as its vertices share x and y in pairs. The test covers all
// vertex pairs, not just neighbours.
bool Polygon2d::hasDistinctCoordinates() const {
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j)
            if (std::fabs(points[i].x - points[j].x) < 0.001f || std::fabs(points[i].y - points[j].y) < 0.001f)
                return false;
    return true;
}

bool Polygon2d::hasNoParallelEdges() const {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const float a = angleBetween(minus(points[(i + 1) % n], points[i]), minus(points[(j + 1) % n], points[j]));
            // Opposite directions count as parallel too: 179.95 degrees folds to 0.05 and fails.
            if (std::min(a, 180.f - a) < 0.1f)
                return false;
        }
    return true;
}

bool Polygon2d::hasOnlyRightAngles() const {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Both vectors start at the vertex, so this is the angle between its two sides.
        const float a = angleBetween(minus(points[(i + n - 1) % n], points[i]), minus(points[(i + 1) % n], points[i]));
        if (std::fabs(a - 90.f) > 0.1f)
            return false;
    }
    return true;
}

void Polygon2d::jitter(RandomGenerator& random, float amplitude) {
    if (points.empty())
        return;
    // The box and the mean are taken before any point moves, so every point is shifted against the
    // same frame.
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY, mx = 0.f, my = 0.f;
    for (const P2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<float>(points.size());
    my /= static_cast<float>(points.size());
    const float w = maxX - minX, h = maxY - minY;
    // Gives the sign of d, but hands a nearly zero d back unchanged, so a coordinate already at
    // the mean stays practically where it is.
    auto towards = [](float d) { return std::fabs(d) > 1e-25f ? (d > 0.f ? 1.f : -1.f) : d; };
    for (P2& p : points) {
        const auto u1 = static_cast<float>(random.nextValue());
        const auto u2 = static_cast<float>(random.nextValue());
        const float sx = towards(mx - p.x), sy = towards(my - p.y);
        // The shift scales with the box, not with the distance to the mean: at width 10, amplitude
        // 0.08 and a draw of 0.5, x moves by 0.4.
        p.x += sx * (u1 * amplitude) * w;
        p.y += sy * (u2 * amplitude) * h;
    }
}

void offerRectangle(double& best, Polygon2d& result, const P2& bl, const P2& br, const P2& tr, const P2& tl) {
    // Nudged corners no longer line up, so the inner limit is taken on each side: left corners at
    // x = 1 and x = 1.05 give 1.05. The candidate does not reach beyond the given corners.
    const float left = std::max(tl.x, bl.x), right = std::min(br.x, tr.x);
    const float bottom = std::max(br.y, bl.y), top = std::min(tr.y, tl.y);
    Polygon2d candidate({{left, bottom}, {right, bottom}, {right, top}, {left, top}});
    const double area2 = candidate.getSignedArea();
    // `best` is in the units of getSignedArea, twice the real area, and must move together with
    // `result`. On a tie the earlier rectangle stays.
    if (best < area2) {
        best = area2;
        result = std::move(candidate);
    }
}

// For diagonal 0, chain a supplies the bottom left corner and b the top right one; for diagonal 1,
// a supplies the bottom right and b the top left. The passes pair vertex with vertex, then a
// vertex of either chain with the edges of the other.
void findTwoCornerRectangles(const Polygon2d& polygon, Polygon2d& result, int diagonal, const MonotoneChain& a,
                             const MonotoneChain& b) {
    if (a.edges.empty() || b.edges.empty())
        return;
    double best = result.getSignedArea();
    const std::vector<P2> va = a.vertices(), vb = b.vertices();
    for (const P2& p : va)
        for (const P2& q : vb) {
            if (diagonal == 0 && p.x < q.x && q.y > p.y) {
                P2 br(q.x, p.y), tl(p.x, q.y);
                if (polygon.containsOrNudge(br, NUDGE) && polygon.containsOrNudge(tl, NUDGE))
                    offerRectangle(best, result, p, br, q, tl);
            } else if (diagonal == 1 && p.x > q.x && q.y > p.y) {
                P2 tr(p.x, q.y), bl(q.x, p.y);
                if (polygon.containsOrNudge(tr, NUDGE) && polygon.containsOrNudge(bl, NUDGE))
                    offerRectangle(best, result, bl, p, tr, q);
            }
        }
    for (const P2& p : va)
        for (const LineSegment2d& s : b.edges) {
            // With one corner fixed at p and the other sliding along the edge's line, the area
            // peaks where a line through p with the negated slope meets it. For p = (0,0) and the
            // line y = 4 - x this is (2,2), with area 4.
            const P2 i = s.intersectClamped(p, -s.slope);
            if (diagonal == 0 && p.x <= s.start.x && p.y <= s.end.y && i.x >= p.x) {
                P2 br(i.x, p.y), tl(p.x, i.y);
                if (polygon.containsOrNudge(br, NUDGE) && polygon.containsOrNudge(tl, NUDGE))
                    offerRectangle(best, result, p, br, i, tl);
            } else if (diagonal == 1 && p.x > s.end.x && s.start.y > p.y && p.x > i.x && i.y > p.y) {
                P2 tr(p.x, i.y), bl(i.x, p.y);
                if (polygon.containsOrNudge(tr, NUDGE) && polygon.containsOrNudge(bl, NUDGE))
                    offerRectangle(best, result, bl, p, tr, i);
            }
        }
    for (const P2& q : vb)
        for (const LineSegment2d& r : a.edges) {
            // Same construction with the roles swapped: the vertex is now the upper corner, so the
            // accepted point must lie below it and on the proper side.
            const P2 i = r.intersectClamped(q, -r.slope);
            if (diagonal == 0 && q.x > r.start.x && q.y > r.end.y && q.x > i.x) {
                P2 br(q.x, i.y), tl(i.x, q.y);
                if (polygon.containsOrNudge(br, NUDGE) && polygon.containsOrNudge(tl, NUDGE))
                    offerRectangle(best, result, i, br, q, tl);
            } else if (diagonal == 1 && r.end.x > q.x && q.y > r.start.y && i.x > q.x && q.y > i.y) {
                P2 tr(i.x, q.y), bl(q.x, i.y);
                if (polygon.containsOrNudge(tr, NUDGE) && polygon.containsOrNudge(bl, NUDGE))
                    offerRectangle(best, result, bl, i, tr, q);
            }
        }
}

void findThreeCornerRectangles(const Polygon2d& polygon, Polygon2d& result, int k, const MonotoneChain& a,
                               const MonotoneChain& b, const MonotoneChain& c) {
    if (a.edges.empty() || b.edges.empty() || c.edges.empty())
        return;
    double best = result.getSignedArea();
    // Neighbouring corners share y along a horizontal side and x along a vertical one. In even
    // cases a and b form a horizontal side, so they share y while b and c share x.
    const int ab = k % 2 == 0 ? 1 : 0, bc = 1 - ab;
    ThreeCorner offer{polygon, result, best, k, ab, bc};
    // One corner at a vertex fixes the other two: go across to b at the shared coordinate, then
    // from there to c. The next two loops do the same starting from b and from c.
    for (const P2& p : a.vertices())
        if (const std::optional<P2> q = lookup(b, ab, at(p, ab)))
            if (const std::optional<P2> r = lookup(c, bc, at(*q, bc)))
                offer.offer(p, *q, *r);
    for (const P2& q : b.vertices())
        if (const std::optional<P2> p = lookup(a, ab, at(q, ab)))
            if (const std::optional<P2> r = lookup(c, bc, at(q, bc)))
                offer.offer(*p, q, *r);
    for (const P2& r : c.vertices())
        if (const std::optional<P2> q = lookup(b, bc, at(r, bc)))
            if (const std::optional<P2> p = lookup(a, ab, at(*q, ab)))
                offer.offer(*p, *q, r);
    for (const LineSegment2d& ea : a.edges)
        for (const LineSegment2d& eb : b.edges) {
            // Without a common value on the shared axis no rectangle side can join the two edges,
            // so the whole inner loop is skipped.
            if (!rangesOverlap(ea, eb, ab))
                continue;
            for (const LineSegment2d& ec : c.edges) {
                if (!rangesOverlap(eb, ec, bc))
                    continue;
                const P2 onB = middleCorner(ea, eb, ec);
                if (!liesOnMiddleEdge(eb, onB))
                    continue;
                // The best corner on b may need partners beyond the ends of the other edges, or on
                // an edge with no extent along the axis; both come back empty and drop the triple.
                const std::optional<P2> onA = pointOnSegment(ea, ab, at(onB, ab));
                const std::optional<P2> onC = pointOnSegment(ec, bc, at(onB, bc));
                if (onA && onC)
                    offer.offer(*onA, onB, *onC);
            }
        }
}

// Turns and jitters a copy until no coordinates coincide and no edges are parallel. On success the
// pointer is moved to a new polygon and the old object is left as it was; on failure both pointer
// and angle end as they came in.
bool perturbToGeneralPosition(Polygon2dPtr& polygon, float& angle) {
    if (polygon->hasDistinctCoordinates() && polygon->hasNoParallelEdges())
        return true;
    RandomGenerator random;
    random.reset();
    const float angleAtEntry = angle;
    Polygon2d w = *polygon;
    // Each repair can undo the other: a jitter may line up coordinates again. Both conditions are
    // therefore tested at the end of a round, and the next round goes on from the current state.
    for (int round = 0; round < 10; ++round) {
        if (!w.hasDistinctCoordinates())
            for (int attempt = 0; attempt < 100; ++attempt) {
                // A draw of 0.5 gives 0.050005; the small constant keeps a draw of zero from
                // meaning no turn at all.
                const auto g = static_cast<float>(static_cast<float>(random.nextValue()) * 0.09999000149011612 + 1e-5);
                Polygon2d turned = w;
                turned.rotate(g);
                if (turned.hasDistinctCoordinates()) {
                    w = std::move(turned);
                    // Added only for turns that are kept, so the sum stays equal to the total
                    // rotation of w.
                    angle += g;
                    break;
                }
            }
        if (!w.hasNoParallelEdges())
            for (int j = 0; j < 100; ++j) {
                const double f = j / 101.0;
                // The amplitude grows from 0.001 to about 0.078 at j = 99, so the mildest
                // distortion that works is preferred. Each attempt starts again from w, and failed
                // shifts do not add up.
                const auto amplitude = static_cast<float>((1.0 - f) * 0.001 + f * 0.08);
                Polygon2d moved = w;
                moved.jitter(random, amplitude);
                if (moved.hasNoParallelEdges()) {
                    w = std::move(moved);
                    break;
                }
            }
        if (w.hasDistinctCoordinates() && w.hasNoParallelEdges()) {
            polygon = std::make_shared<Polygon2d>(std::move(w));
            return true;
        }
    }
    angle = angleAtEntry;
    return false;
}

// With perturb set, the caller's pointer may afterwards refer to the turned and jittered polygon,
// while the returned rectangle has been turned back.
Polygon2d findLargestRectangleInConvexPolygon(Polygon2dPtr& polygon, bool perturb) {
    const bool rightAngles = polygon->hasOnlyRightAngles();
    bool distinct = polygon->hasDistinctCoordinates();
    bool noParallel = polygon->hasNoParallelEdges();
    // For an axis-parallel rectangle the input is already the answer, and returning here keeps it
    // from being perturbed.
    if (rightAngles && !distinct)
        return *polygon;
    float angle = 0.f;
    if (perturb) {
        // Failure is not fatal: the angle is then still zero and the search runs on the given
        // polygon. The flags are read again because the pointer may have changed.
        perturbToGeneralPosition(polygon, angle);
        distinct = polygon->hasDistinctCoordinates();
        noParallel = polygon->hasNoParallelEdges();
    }
    // Bound only after the perturbation, which can replace the object and release the old one.
    const Polygon2d& p = *polygon;
    Polygon2d result = zeroRectangle();
    const MonotoneChains chains = splitIntoMonotoneChains(p);
    // Every edge must have landed in exactly one chain for the corner roles to hold; if the counts
    // differ, the search gives up with the zero rectangle.
    if (edgeCount(chains) != p.points.size())
        return zeroRectangle();
    const MonotoneChain &lb = chains[0], &br = chains[1], &rt = chains[2], &tl = chains[3];
    // Each search starts from the area in `result`, so the calls build on one another. In the
    // three-corner calls the case number is the corner role of the first chain, and the chains
    // follow counter-clockwise.
    findTwoCornerRectangles(p, result, 0, lb, rt);
    findTwoCornerRectangles(p, result, 1, br, tl);
    findThreeCornerRectangles(p, result, 0, lb, br, rt);
    findThreeCornerRectangles(p, result, 1, br, rt, tl);
    findThreeCornerRectangles(p, result, 2, rt, tl, lb);
    findThreeCornerRectangles(p, result, 3, tl, lb, br);
    // Halved to get the real area: a signed value of 0.15 means 0.075, which is below the minimum
    // and calls for sampling.
    const bool bigEnough = result.getSignedArea() * 0.5 >= MIN_SAMPLED_AREA && !isZero(result);
    // Sampling is left out when perturb is off and the polygon has both coinciding coordinates and
    // parallel edges.
    if ((perturb || distinct || noParallel) && !bigEnough)
        sampleRectangles(p, chains, result);
    // Undoes the turn alone; the jitter stays in the result. After a turn the returned ring is
    // thus axis-parallel only in the turned frame.
    if (angle != 0.f)
        result.rotate(-static_cast<double>(angle));
    return result;
}

} // namespace util
