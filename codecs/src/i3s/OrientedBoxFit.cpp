/*
 * Fits an oriented box to a point set by trying a small number of candidate orientations. Extreme
 * points along fixed directions give a base triangle, and the points furthest on either side of
 * its plane extend it to two tetrahedra, whose edges and face normals supply the candidate axes.
 * Search ranks them over at most 14 points, and the winner is then measured again over all points
 * and compared with the axis-aligned box. Degenerate inputs leave early, before a zero vector
 * could be normalised.
 */
#include "i3s/OrientedBoxFit.h"

#include <cmath>
#include <limits>

namespace i3s {

namespace {

using V = util::Vector3<double>;

// The degenerate tests compare this with squared lengths, so points closer than about 0.001 count
// as equal. The tetrahedron tests compare it with plain distances along n.
constexpr double EPSILON = static_cast<double>(1e-6f);
constexpr int DIRECTIONS = 7;
constexpr int SELECTED_LIMIT = 14;

// The first three must stay the coordinate axes, because the axis-aligned box is read from their
// extremes. The diagonals need no unit length, since projections are only compared within one
// direction.
const V SAMPLE_DIRECTIONS[DIRECTIONS] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}};

double dot(const V& a, const V& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V cross(const V& a, const V& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V unit(const V& v) {
    return v * (1.0 / v.length());
}
// Half the surface area of a box with these side lengths: 2, 3 and 4 give 6 + 8 + 12 = 26. Smaller
// is better.
double quality(const V& l) {
    return l.x * l.y + l.x * l.z + l.y * l.z;
}

// The points the search runs over: all of them, or pointers to the extreme ones.
struct PointList {
    const double* all = nullptr;
    std::int32_t allCount = 0;
    // Not owned: these point into arrays local to fitOrientedBox, so a list with a selection must
    // not outlive that call.
    const V* selected[SELECTED_LIMIT]{};
    std::int32_t selectedCount = -1; // -1: all points
    std::int32_t size() const { return selectedCount < 0 ? allCount : selectedCount; }
    V at(std::int32_t i) const {
        if (selectedCount < 0)
            return {all[3 * i], all[3 * i + 1], all[3 * i + 2]};
        return *selected[i];
    }
};

// With no points lo stays at plus infinity and hi at minus infinity, so callers need at least one
// point.
void extents(const PointList& points, const V& d, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (std::int32_t i = 0; i < points.size(); ++i) {
        const double t = dot(points.at(i), d);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
}

// Keeps the best axes found so far over the points it refers to; the caller seeds bestQuality and
// best before the first evaluate.
struct Search {
    const PointList& points;
    double bestQuality;
    V best[3];

    // Tries three boxes that share the axis n, one for each edge. n and the edges must be unit
    // vectors with each edge perpendicular to n, so that the cross product completes an
    // orthonormal set. On a tie the earlier axes stay.
    void evaluate(const V& n, const V& e0, const V& e1, const V& e2) {
        const V edges[3] = {e0, e1, e2};
        for (const V& e : edges) {
            const V m = cross(e, n);
            double lo, hi;
            V lengths;
            extents(points, e, lo, hi);
            lengths.x = hi - lo;
            extents(points, n, lo, hi);
            lengths.y = hi - lo;
            extents(points, m, lo, hi);
            lengths.z = hi - lo;
            const double q = quality(lengths);
            if (q < bestQuality) {
                bestQuality = q;
                best[0] = e;
                best[1] = n;
                best[2] = m;
            }
        }
    }
};

// The box of all points along three axes.
void boxAlong(const PointList& all, const V& a0, const V& a1, const V& a2, V& lengths, V& center) {
    const V axes[3] = {a0, a1, a2};
    center = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        double lo, hi;
        extents(all, axes[k], lo, hi);
        lengths[k] = hi - lo;
        // The midpoints along the axes add up to the centre only because the axes are orthonormal.
        // An extent from 2 to 6 gives length 4 and moves the centre 4 along that axis.
        center += axes[k] * (0.5 * (lo + hi));
    }
}

void setBox(FittedBox& out, const V& center, const V& a0, const V& a1, const V& a2, const V& lengths) {
    out.center = center;
    out.axes = {a0, a1, a2};
    out.halfExtents = lengths * 0.5;
}

} // namespace

void fitOrientedBox(const double* points, std::int32_t count, FittedBox& out) {
    // Without points the result is this default: a box of zero size at the origin with the
    // coordinate axes.
    out = FittedBox{};
    if (count < 1)
        return;
    PointList all;
    all.all = points;
    all.allCount = count;

    // 1. Extremes along the sample directions, first point reaching each.
    double minProj[DIRECTIONS], maxProj[DIRECTIONS];
    // Copies of the points, since the selection below takes their addresses.
    V minPoint[DIRECTIONS], maxPoint[DIRECTIONS];
    const V first = all.at(0);
    for (int d = 0; d < DIRECTIONS; ++d) {
        minProj[d] = maxProj[d] = dot(first, SAMPLE_DIRECTIONS[d]);
        minPoint[d] = maxPoint[d] = first;
    }
    for (std::int32_t i = 1; i < count; ++i) {
        const V p = all.at(i);
        for (int d = 0; d < DIRECTIONS; ++d) {
            const double t = dot(p, SAMPLE_DIRECTIONS[d]);
            if (t < minProj[d]) {
                minProj[d] = t;
                minPoint[d] = p;
            }
            if (t > maxProj[d]) {
                maxProj[d] = t;
                maxPoint[d] = p;
            }
        }
    }

    // 2. The axis-aligned start.
    const V aabbLengths{maxProj[0] - minProj[0], maxProj[1] - minProj[1], maxProj[2] - minProj[2]};
    const V aabbCenter{0.5 * (maxProj[0] + minProj[0]), 0.5 * (maxProj[1] + minProj[1]),
                       0.5 * (maxProj[2] + minProj[2])};
    const double aabbQuality = quality(aabbLengths);
    auto axisAligned = [&] { setBox(out, aabbCenter, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, aabbLengths); };

    // 3. The points of the search.
    PointList selected = all;
    // Up to 14 points are searched directly. Beyond that the 7 minima and 7 maxima stand in for
    // them, which bounds the cost of the search; a point may occur twice without changing the
    // extents.
    if (count > SELECTED_LIMIT) {
        selected.selectedCount = SELECTED_LIMIT;
        for (int d = 0; d < DIRECTIONS; ++d) {
            selected.selected[d] = &minPoint[d];
            selected.selected[DIRECTIONS + d] = &maxPoint[d];
        }
    }

    // 4. Base triangle.
    int pair = 0;
    double pairDistance = (maxPoint[0] - minPoint[0]).lengthSquared();
    for (int d = 1; d < DIRECTIONS; ++d) {
        const double dist = (maxPoint[d] - minPoint[d]).lengthSquared();
        if (dist > pairDistance) {
            pairDistance = dist;
            pair = d;
        }
    }
    const V p0 = minPoint[pair];
    const V p1 = maxPoint[pair];
    if (pairDistance < EPSILON) {
        axisAligned();
        return;
    }
    const V e0 = unit(p0 - p1);
    V p2 = selected.at(0);
    double furthest = -1.0;
    for (std::int32_t i = 0; i < selected.size(); ++i) {
        const V q = selected.at(i);
        const V r = q - p0;
        const double along = dot(r, e0);
        // Squared distance from q to the line through p0 along e0, by Pythagoras: r = (3, 4, 0)
        // and e0 = (1, 0, 0) give 25 - 9 = 16.
        const double dist = r.lengthSquared() - along * along / e0.lengthSquared();
        if (dist > furthest) {
            furthest = dist;
            p2 = q;
        }
    }
    if (furthest < EPSILON) {
        // 7. The line case: a box along the line, returned as it is.
        const V u = e0;
        // Zeroing the largest component gives a vector that is not parallel to u: (0.8, 0.6, 0)
        // becomes (0, 0.6, 0).
        V r = u;
        if (std::fabs(u.x) > std::fabs(u.y) && std::fabs(u.x) > std::fabs(u.z))
            r.x = 0;
        else if (std::fabs(u.y) > std::fabs(u.z))
            r.y = 0;
        else
            r.z = 0;
        // When u lies almost on a coordinate axis, nothing useful is left of r, and the cross
        // product would vanish. For u = (1, 0, 0) the replacement gives (0, -1, 1) before
        // normalising.
        if (r.lengthSquared() < EPSILON)
            r = {1, 1, 1};
        const V v = unit(cross(u, r));
        const V w = unit(cross(u, v));
        V lengths, center;
        boxAlong(all, u, v, w, lengths, center);
        setBox(out, center, u, v, w, lengths);
        return;
    }
    const V e1 = unit(p1 - p2);
    const V e2 = unit(p2 - p0);
    const V n = unit(cross(e1, e0));
    Search search{selected, std::numeric_limits<double>::infinity(), {}};
    // The axis-aligned box is the one to beat. Its quality is comparable with those of the
    // candidates because the extremes along the coordinate axes are part of the selection.
    search.bestQuality = aabbQuality;
    search.best[0] = {1, 0, 0};
    search.best[1] = {0, 1, 0};
    search.best[2] = {0, 0, 1};
    search.evaluate(n, e0, e1, e2);

    // 5. The two tetrahedra.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    V qMin = selected.at(0), qMax = qMin;
    for (std::int32_t i = 0; i < selected.size(); ++i) {
        const V q = selected.at(i);
        const double t = dot(q, n);
        if (t < lo) {
            lo = t;
            qMin = q;
        }
        if (t > hi) {
            hi = t;
            qMax = q;
        }
    }
    // The whole base triangle lies at this height along n, up to rounding, as n is perpendicular
    // to its edges.
    const double t = dot(p0, n);
    // Tries the three side faces that join the apex q to the base edges. Each normal is the cross
    // product of two edges of its face, as evaluate requires.
    auto tetrahedron = [&](const V& q) {
        const V g0 = unit(q - p0), g1 = unit(q - p1), g2 = unit(q - p2);
        const V m0 = unit(cross(g1, e0)), m1 = unit(cross(g2, e1)), m2 = unit(cross(g0, e2));
        search.evaluate(m0, e0, g1, g0);
        search.evaluate(m1, e1, g2, g1);
        search.evaluate(m2, e2, g0, g2);
    };
    // An apex too close to the base plane is skipped, because the side faces would nearly coincide
    // with the base and their edges or normals could shrink to zero.
    if (t < hi - EPSILON)
        tetrahedron(qMax);
    if (t > lo + EPSILON)
        tetrahedron(qMin);

    // 6. The final box over all points.
    V lengths, center;
    // The search may have seen only the selected points, so the winning axes are measured again
    // over all of them; the box can grow here and lose to the axis-aligned one.
    boxAlong(all, search.best[0], search.best[1], search.best[2], lengths, center);
    if (quality(lengths) < aabbQuality)
        setBox(out, center, search.best[0], search.best[1], search.best[2], lengths);
    else
        axisAligned();
}

} // namespace i3s
