// Building the vertex list from a polygon with holes, its validation, reversal and bounding box.
#include "util/poly2d/trapezoid/Trapezoidalization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

// 1e-6 as the single-precision value.
constexpr double AREA_AND_TURN_TOLERANCE = static_cast<double>(1e-6f);
// Scale for keeping four digits after the decimal point.
constexpr double FOUR_DECIMALS = 1e4;

Trapezoidalization::Vertex ringVertex(const Vector2<float>& p, Trapezoidalization::Index next) {
    return {static_cast<double>(p.x), static_cast<double>(p.y), next, false, 0, 0, false, false};
}

// Appends one ring as a consecutive run of indices and returns twice its signed area.
double appendRing(std::vector<Trapezoidalization::Vertex>& vertices, const std::vector<Vector2<float>>& points) {
    const auto start = static_cast<Trapezoidalization::Index>(vertices.size());
    const std::size_t n = points.size();
    for (std::size_t j = 0; j < n; ++j)
        vertices.push_back(ringVertex(points[j], start + (j + 1) % n));
    // Shoelace sum along the links: positive for a counter-clockwise ring, 2 for the unit square.
    // The loop reads a vertex before testing, so the ring must not be empty; build checks this
    // before each call.
    double sum = 0.0;
    auto a = start;
    do {
        const auto& p = vertices[a];
        const auto& q = vertices[p.next];
        sum += p.x * q.y - q.x * p.y;
        a = p.next;
    } while (a != start);
    return sum;
}

// Truncation toward zero at four decimals; false where the value has no 64-bit scaled form
// (NaN, infinities, magnitudes beyond the integer range), whose conversion would be undefined.
bool truncateToFourDecimals(double& value) {
    const double scaled = value * FOUR_DECIMALS;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!(std::abs(scaled) < limit))
        return false;
    // The integer conversion drops the fraction toward zero: 1.23456 becomes 1.2345 and -1.23456
    // becomes -1.2345.
    value = static_cast<double>(static_cast<std::int64_t>(scaled)) / FOUR_DECIMALS;
    return true;
}

} // namespace

// Accepts a counter-clockwise outer ring with clockwise holes whose edges do not touch or cross
// except at shared ends. On false the vertex list may be partly filled and should not be used.
bool Trapezoidalization::build(const Polygon2DUtils::Polygon2dWithHoles& polygon) {
    vertices.clear();
    if (!polygon.outer || polygon.outer->points.empty())
        return false;
    std::size_t count = polygon.outer->points.size();
    for (const auto& hole : polygon.holes)
        if (hole)
            count += hole->points.size();
    vertices.reserve(count);

    const double outerSum = appendRing(vertices, polygon.outer->points);
    // A NaN sum passes both comparisons; such coordinates are turned away by the truncation
    // further down.
    if (std::abs(outerSum) < AREA_AND_TURN_TOLERANCE || outerSum < 0.0)
        return false;
    for (const auto& hole : polygon.holes) {
        if (!hole || hole->points.empty())
            continue;
        const double holeSum = appendRing(vertices, hole->points);
        if (std::abs(holeSum) < AREA_AND_TURN_TOLERANCE || holeSum > 0.0)
            return false;
    }

    topVertex = bottomVertex = rightVertex = leftVertex = 0;
    hasYExtremes = hasXExtremes = false;

    // Truncation comes before the intersection test, so the test sees the coordinates that are
    // used later. Neighbouring points that fall together, such as x values 1.00001 and 1.00004 at
    // the same y, make an edge of no length, which the test reports as an intersection.
    for (auto& v : vertices)
        if (!truncateToFourDecimals(v.x) || !truncateToFourDecimals(v.y))
            return false;

    const Index n = vertices.size();
    // Compares each pair of edges once, across rings as well, so the cost grows with the square of
    // the vertex count.
    for (Index j = 0; j < n; ++j)
        for (Index k = j + 1; k < n; ++k)
            if (edgesIntersect(j, vertices[j].next, k, vertices[k].next))
                return false;
    return true;
}

// Turn at q on the way from p to r: 0 for nearly straight, 1 for clockwise, 2 for
// counter-clockwise. For (0, 0), (1, 0), (1, 1) the value is -1, giving 2.
int Trapezoidalization::orientation(const Vertex& p, const Vertex& q, const Vertex& r) {
    const double v = (q.y - p.y) * (r.x - q.x) - (r.y - q.y) * (q.x - p.x);
    if (std::abs(v) < AREA_AND_TURN_TOLERANCE)
        return 0;
    return v > 0.0 ? 1 : 2;
}

// Only a box test, so it is meaningful just for a q already known to be in line with p and r.
bool Trapezoidalization::onSegment(const Vertex& p, const Vertex& q, const Vertex& r) {
    return std::min(p.x, r.x) <= q.x && q.x <= std::max(p.x, r.x) && std::min(p.y, r.y) <= q.y &&
           q.y <= std::max(p.y, r.y);
}

bool Trapezoidalization::edgesIntersect(Index i, Index j, Index k, Index l) const {
    const Vertex& pi = vertices[i];
    const Vertex& pj = vertices[j];
    const Vertex& pk = vertices[k];
    const Vertex& pl = vertices[l];
    // An orientation whose third index is one of its segment's ends is undefined.
    constexpr int undefined = -1;
    const int o1 = (k == i || k == j) ? undefined : orientation(pi, pj, pk);
    const int o2 = (l == i || l == j) ? undefined : orientation(pi, pj, pl);
    const int o3 = (i == k || i == l) ? undefined : orientation(pk, pl, pi);
    const int o4 = (j == k || j == l) ? undefined : orientation(pk, pl, pj);
    // Edges that share a vertex always have an undefined entry, so the crossing test is skipped
    // for them and their common end is no intersection.
    const bool allDefined = o1 != undefined && o2 != undefined && o3 != undefined && o4 != undefined;
    if (allDefined && o1 != o2 && o3 != o4)
        return true;
    // Catches touching and overlapping edges, including neighbours that fold back: for (0, 0) to
    // (4, 0) to (2, 0), o2 is 0 and the last point lies on the first edge.
    return (o1 == 0 && onSegment(pi, pk, pj)) || (o2 == 0 && onSegment(pi, pl, pj)) ||
           (o3 == 0 && onSegment(pk, pi, pl)) || (o4 == 0 && onSegment(pk, pj, pl));
}

// Turns every ring around by reversing its links; positions stay at their indices. The old links
// are copied first because the second loop overwrites them in an order that would lose some. An
// edge is named by its start, so edge numbers taken earlier no longer fit.
void Trapezoidalization::reverseOrientation() {
    std::vector<Index> oldNext(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        oldNext[i] = vertices[i].next;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[oldNext[i]].next = i;
}

namespace {

// Least and greatest value of one coordinate over the chain from `from` up to (not including)
// `to`, or over every vertex without a chain. A chain that never reaches its end is cut off after
// one pass over the list.
template <typename Coordinate>
void coordinateRange(const std::vector<Trapezoidalization::Vertex>& vertices, bool chains,
                     Trapezoidalization::Index minFrom, Trapezoidalization::Index minTo,
                     Trapezoidalization::Index maxFrom, Trapezoidalization::Index maxTo, Coordinate coordinate,
                     double& least, double& greatest) {
    // These starting values remain if no vertex is visited, leaving least above greatest.
    least = std::numeric_limits<double>::max();
    greatest = -std::numeric_limits<double>::max();
    if (!chains) {
        for (const auto& v : vertices) {
            least = std::min(least, coordinate(v));
            greatest = std::max(greatest, coordinate(v));
        }
        return;
    }
    std::size_t steps = 0;
    for (auto v = minFrom; v != minTo && steps < vertices.size(); v = vertices[v].next, ++steps)
        least = std::min(least, coordinate(vertices[v]));
    steps = 0;
    for (auto v = maxFrom; v != maxTo && steps < vertices.size(); v = vertices[v].next, ++steps)
        greatest = std::max(greatest, coordinate(vertices[v]));
}

} // namespace

// Known extreme vertices give their axis directly. The other axis is searched, either over all
// vertices or, with useChains, only along the part of the boundary where each extreme is expected.
void Trapezoidalization::getBoundingBox(Vector2<double>& min, Vector2<double>& max, bool useChains) const {
    if (hasXExtremes) {
        min.x = vertices[leftVertex].x;
        max.x = vertices[rightVertex].x;
    } else {
        // Counter-clockwise, the way from top to bottom is the left side and yields the least x;
        // the way back up is the right side and yields the greatest.
        coordinateRange(
            vertices, hasYExtremes && useChains, topVertex, bottomVertex, bottomVertex, topVertex,
            [](const Vertex& v) { return v.x; }, min.x, max.x);
    }
    if (hasYExtremes) {
        min.y = vertices[bottomVertex].y;
        max.y = vertices[topVertex].y;
    } else {
        // Likewise, left to right runs along the lower side for the least y, and right to left
        // along the upper side for the greatest.
        coordinateRange(
            vertices, hasXExtremes && useChains, leftVertex, rightVertex, rightVertex, leftVertex,
            [](const Vertex& v) { return v.y; }, min.y, max.y);
    }
}

} // namespace util
