// The recursion leaf of the largest-rectangle search: bounding-box pruning, the rectangle of one
// trapezoid and the rectangles of the regions that cross the splits, each candidate checked
// against the boundary of the region it came from.
#include "util/poly2d/inscribed/InscribedRectangle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace util {

namespace {

using Index = Trapezoidalization::Index;
using Vertex = Trapezoidalization::Vertex;

// 0.25 degrees in radians.
constexpr double NEARLY_PARALLEL = 0.004363323129985824;
constexpr double NEAR_ZERO = 1e-25;

// No edge of the region enters the rectangle and its centre lies inside the region (even-odd).
bool fitsRegion(const Trapezoidalization& region, const InscribedRectangle& r) {
    // The centre test is needed because a rectangle wholly outside the polygon, or wholly within a
    // hole, is not entered by an edge either.
    const double cx = (r.minX + r.maxX) / 2.0;
    const double cy = (r.minY + r.maxY) / 2.0;
    bool inside = false;
    for (const Vertex& p : region.vertices) {
        const Vertex& q = region.vertices[p.next];
        if (!r.edgeStaysOutside(p, q, r.outcode(p), r.outcode(q)))
            return false;
        // The half-open comparison counts a vertex at height cy once, and it guarantees q.y != p.y
        // before the division.
        if ((p.y > cy) != (q.y > cy) && cx < (cy - p.y) * (q.x - p.x) / (q.y - p.y) + p.x)
            inside = !inside;
    }
    return inside;
}

// Zero-length edges are dropped, so an index into the result need not match the vertex index where
// the edge starts.
std::vector<EdgeLine> edgeLines(const Trapezoidalization& region) {
    std::vector<EdgeLine> lines;
    lines.reserve(region.vertices.size());
    for (const Vertex& p : region.vertices) {
        EdgeLine line(p, region.vertices[p.next]);
        if (line.kind != EdgeLine::POINT)
            lines.push_back(line);
    }
    return lines;
}

EdgeLine lineOf(const Trapezoidalization& region, Index edge) {
    return EdgeLine(region.vertices[edge], region.vertices[region.vertices[edge].next]);
}

// A corner on the sloped line, clamped to its edge's box: x and y separately, y from the
// unclamped x.
void clampedCorner(const EdgeLine& line, double x, double& cx, double& cy) {
    cx = line.clampX(x);
    cy = line.clampY(line.yAt(x));
}

} // namespace

bool LargestRectangleDanielsFast::offer(const InscribedRectangle& candidate, InscribedRectangle& out) const {
    // Written as a negation so that a NaN area is rejected too. A fresh out is invalid and loses
    // to any valid candidate, so best alone sets the bar at first. The boundary test comes last
    // because it walks the edges of the whole region.
    if (!(candidate.area > 0.0) || !candidate.isBetterThan(best) || !candidate.isBetterThan(out))
        return false;
    if (boundary && !fitsRegion(*boundary, candidate))
        return false;
    out = candidate;
    return true;
}

bool LargestRectangleDanielsFast::solveTwoEdges(const EdgeLine& a, const EdgeLine& b, InscribedRectangle& out) const {
    const bool aSloped = a.kind == EdgeLine::SLOPED;
    const bool bSloped = b.kind == EdgeLine::SLOPED;
    double x0, y0, x1, y1;
    // Between parallel lines of slope s, width times s plus height is constant, so the area peaks
    // when height is s times width, which puts the diagonal at slope -s. For y = x and y = x + 4,
    // the midpoint is (-1, 1) and k is 0, giving corners (0, 0) and (-2, 2) with area 4.
    if (aSloped && bSloped && std::abs(std::atan(a.slope) - std::atan(b.slope)) <= NEARLY_PARALLEL) {
        const double s = (a.slope + b.slope) / 2.0;
        // Crossings of the line through the origin with slope -1/s with both lines, and through
        // their midpoint the line of slope -s.
        const double across = -1.0 / s;
        const double xa = a.intercept / (across - a.slope);
        const double xb = b.intercept / (across - b.slope);
        const double mx = (xa + xb) / 2.0;
        const double my = across * mx;
        const double k = my + s * mx;
        clampedCorner(a, (k - a.intercept) / (a.slope + s), x0, y0);
        clampedCorner(b, (k - b.intercept) / (b.slope + s), x1, y1);
        return offer(InscribedRectangle::spanning(x0, y0, x1, y1), out);
    }
    // The order of the arguments matters: a supplies the lower left corner and b the upper right
    // one. processRegion therefore passes each pair both ways round.
    if (!aSloped && !bSloped)
        return offer(InscribedRectangle::spanning(a.minX, a.minY, b.maxX, b.maxY), out);
    bool wrote = false;
    // One corner is fixed at an end of the other edge, and the opposite one slides along e to
    // where the derivative of the area is zero. For y = 4 - x and a fixed corner (0, 0), x is -4 /
    // -2 = 2 and the area is 4. The division needs a nonzero slope, hence the kind checks before
    // the calls.
    const auto fromEnds = [&](const EdgeLine& e, const EdgeLine& other) {
        for (const Vertex& p : {other.p, other.q}) {
            clampedCorner(e, (p.y + e.slope * p.x - e.intercept) / (2.0 * e.slope), x0, y0);
            wrote |= offer(InscribedRectangle::spanning(p.x, p.y, x0, y0), out);
        }
    };
    if (aSloped)
        fromEnds(a, b);
    if (bSloped)
        fromEnds(b, a);
    return wrote;
}

bool LargestRectangleDanielsFast::offerCornerOnEdge(const EdgeLine& carrier, const EdgeLine& verticalReach,
                                                    const EdgeLine& horizontalReach, InscribedRectangle& out) const {
    // A vertical side has no single meeting point with a vertical line, nor a horizontal side with
    // a horizontal line, so these roles have no solution.
    if (verticalReach.kind == EdgeLine::VERTICAL || horizontalReach.kind == EdgeLine::HORIZONTAL)
        return false;
    const double x0 = carrier.p.x, y0 = carrier.p.y;
    const double dx = carrier.q.x - x0, dy = carrier.q.y - y0;
    // Width and height as linear functions a t + b of the carrier's parameter t.
    const double aHeight = verticalReach.slope * dx - dy;
    const double bHeight = verticalReach.yAt(x0) - y0;
    double aWidth, bWidth;
    // A vertical line has no usable slope, so its constant x gives the width directly; otherwise
    // the line equation is solved for x at the height of the corner.
    if (horizontalReach.kind == EdgeLine::VERTICAL) {
        aWidth = -dx;
        bWidth = horizontalReach.p.x - x0;
    } else {
        aWidth = dy / horizontalReach.slope - dx;
        bWidth = (y0 - horizontalReach.intercept) / horizontalReach.slope - x0;
    }
    // The signed area is a quadratic in t, and its stationary point replaces 0.5 unless the
    // curvature vanishes. The ends are tried as well, since the stationary point may give the
    // smaller area or fail the boundary test. For the carrier (0, 0) to (4, 0), verticalReach y =
    // 4 - x and horizontalReach x = 0, width is -4t and height 4 - 4t, so t = 0.5 gives a 2 by 2
    // square.
    std::array<double, 3> parameters = {0.0, 1.0, 0.5};
    const double curvature = aWidth * aHeight;
    if (std::abs(curvature) > NEAR_ZERO)
        parameters[2] = std::clamp(-(aWidth * bHeight + aHeight * bWidth) / (2.0 * curvature), 0.0, 1.0);
    bool wrote = false;
    for (const double t : parameters) {
        const double px = x0 + t * dx, py = y0 + t * dy;
        // Width and height may be negative, depending on which side the reached lines lie;
        // spanning sorts the corners.
        wrote |= offer(InscribedRectangle::spanning(px, py, px + aWidth * t + bWidth, py + aHeight * t + bHeight), out);
    }
    return wrote;
}

bool LargestRectangleDanielsFast::solveThreeEdges(const EdgeLine& a, const EdgeLine& b, const EdgeLine& c, int side,
                                                  InscribedRectangle& out) const {
    // The free corner rides on the bottom edge for side 0 and on the top edge for side 1. Its
    // vertical side ends on the opposite slanted edge and its horizontal side on the wall.
    return side == 0 ? offerCornerOnEdge(b, c, a, out) : offerCornerOnEdge(c, a, b, out);
}

bool LargestRectangleDanielsFast::solveFourEdges(const EdgeLine& a, const EdgeLine& b, const EdgeLine& c,
                                                 const EdgeLine& d, InscribedRectangle& out) const {
    const bool allSloped = a.kind == EdgeLine::SLOPED && b.kind == EdgeLine::SLOPED && c.kind == EdgeLine::SLOPED &&
                           d.kind == EdgeLine::SLOPED;
    // The system is singular when the slope products a * c and d * b are equal, which these
    // opposite slopes bring about.
    if (allSloped && d.slope == -a.slope && b.slope == -c.slope)
        return false;
    // Unknowns (X1, Y1, X2, Y2); each corner on its line: alpha x + beta y = gamma.
    std::array<std::array<double, 5>, 4> m{};
    // The fifth column holds the right-hand side. The line y = 2x + 1 becomes -2 in the x column,
    // 1 in the y column and 1 on the right.
    const auto row = [](std::array<double, 5>& r, const EdgeLine& e, int xColumn, int yColumn) {
        if (e.kind == EdgeLine::VERTICAL) {
            r[xColumn] = 1.0;
            r[4] = e.p.x;
        } else {
            r[xColumn] = -e.slope;
            r[yColumn] = 1.0;
            r[4] = e.intercept;
        }
    };
    row(m[0], d, 0, 1);
    row(m[1], a, 0, 3);
    row(m[2], b, 2, 3);
    row(m[3], c, 2, 1);
    // Gauss-Jordan elimination clears each column in the other three rows, so no back substitution
    // follows. The row swap is required even for good input: a horizontal d, for example, leaves a
    // zero in the first pivot position.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        if (std::abs(m[pivot][col]) < NEAR_ZERO)
            return false;
        std::swap(m[col], m[pivot]);
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = m[r][col] / m[col][col];
            for (int k = col; k < 5; ++k)
                m[r][k] -= f * m[col][k];
        }
    }
    const double x1 = m[0][4] / m[0][0], y1 = m[1][4] / m[1][1];
    const double x2 = m[2][4] / m[2][2], y2 = m[3][4] / m[3][3];
    // Only the corner on d is held to its segment. The other three may lie anywhere on their
    // lines, and the boundary test in offer decides about them.
    if (x1 < d.minX || x1 > d.maxX || y1 < d.minY || y1 > d.maxY)
        return false;
    return offer(InscribedRectangle::spanning(x1, y1, x2, y2), out);
}

// The bounding box is scored as if it were a rectangle of the region. No rectangle inside it can
// have a larger area, so a box that does not beat best ends the work on this region.
bool LargestRectangleDanielsFast::mayImprove(const Trapezoidalization& region, bool useChains) {
    Vector2<double> min, max;
    region.getBoundingBox(min, max, useChains);
    return InscribedRectangle::spanning(min.x, min.y, max.x, max.y).isBetterThan(best);
}

bool LargestRectangleDanielsFast::processTrapezoid(const Trapezoidalization& region, Index i0, Index i1, Index i2,
                                                   Index i3, bool rotated) {
    const auto& v = region.vertices;
    const double h = std::min(v[i3].y, v[i1].y);
    const double l = std::max(v[i0].y, v[i2].y);
    if (!InscribedRectangle::spanning(v[i2].x, h, v[i3].x, l).isBetterThan(best))
        return false;
    // The tests treat i0 and i2 as the ends of the top edge, i3 and i1 as those of the bottom
    // edge. Then e - g is the height at the x of i2 and d - f the height at the x of i3.
    const double d = v[i0].y, e = v[i2].y, f = v[i3].y, g = v[i1].y;
    InscribedRectangle candidate;
    bool found;
    boundary = &region;
    // If both slanted edges close in towards one side, the rectangle leans on the taller wall.
    // With d = 4, e = 6, f = 1, g = 0 the heights are 3 and 6, so it leans on the edge starting at
    // i2. Other shapes are solved between the bottom and top edges alone.
    if (d - f < e - g && f > g && d < e)
        found = solveThreeEdges(lineOf(region, i2), lineOf(region, i1), lineOf(region, i0), 0, candidate);
    else if (d - f > e - g && f < g && d > e)
        found = solveThreeEdges(lineOf(region, i1), lineOf(region, i3), lineOf(region, i0), 1, candidate);
    else
        found = solveTwoEdges(lineOf(region, i1), lineOf(region, i0), candidate);
    boundary = nullptr;
    if (!found)
        return false;
    best = candidate;
    // The boundary test has already run in the turned frame; the result is now turned back by (x,
    // y) to (-y, x). A box with x 1..3 and y 2..5 becomes x -5..-2 and y 1..3.
    if (rotated)
        best = InscribedRectangle::spanning(-candidate.maxY, candidate.minX, -candidate.minY, candidate.maxX);
    return true;
}

void LargestRectangleDanielsFast::processRegion(const Trapezoidalization& region) {
    if (region.vertices.size() < 3 || !mayImprove(region, true))
        return;
    const auto lines = edgeLines(region);
    const std::size_t n = lines.size();
    // Every configuration gets a fresh record: it keeps the best of its candidates that beat `best`
    // and pass the boundary test.
    boundary = &region;
    // Each success raises best at once, so later configurations face a higher bar.
    const auto tryCandidate = [&](auto&& solve) {
        InscribedRectangle candidate;
        if (solve(candidate))
            best = candidate;
    };
    for (const Vertex& p : region.vertices)
        for (const Vertex& q : region.vertices)
            tryCandidate(
                [&](InscribedRectangle& out) { return offer(InscribedRectangle::spanning(p.x, p.y, q.x, q.y), out); });
    // The loops use ordered indices because the roles differ: i carries the free corner, j ends
    // its vertical side and k its horizontal side.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            tryCandidate([&](InscribedRectangle& out) { return solveTwoEdges(lines[i], lines[j], out); });
            for (std::size_t k = 0; k < n; ++k)
                if (k != i && k != j)
                    tryCandidate(
                        [&](InscribedRectangle& out) { return offerCornerOnEdge(lines[i], lines[j], lines[k], out); });
        }
    // Four sides pinned: at most one of them by the line of an axis-parallel edge, since two such
    // sides leave the system singular or reduce it to the cases above.
    for (std::size_t ia = 0; ia < n; ++ia)
        for (std::size_t ib = 0; ib < n; ++ib)
            for (std::size_t ic = 0; ic < n; ++ic)
                for (std::size_t id = 0; id < n; ++id) {
                    const std::array<std::size_t, 4> e = {ia, ib, ic, id};
                    int straight = 0;
                    bool distinct = true;
                    for (int u = 0; u < 4; ++u) {
                        straight += lines[e[u]].kind != EdgeLine::SLOPED;
                        for (int w = u + 1; w < 4; ++w)
                            distinct &= e[u] != e[w];
                    }
                    // The work grows with the fourth power of n: 10 edges give 10000 combinations,
                    // of which 5040 have four distinct edges.
                    if (distinct && straight <= 1)
                        tryCandidate([&](InscribedRectangle& out) {
                            return solveFourEdges(lines[ia], lines[ib], lines[ic], lines[id], out);
                        });
                }
    // The region is borrowed for this call only, so the pointer must not outlive it.
    boundary = nullptr;
}

bool findLargestInscribedRectangle(const Polygon2DUtils::Polygon2dWithHoles& polygon, InscribedRectangle& best) {
    if (!polygon.outer)
        return false;
    // Moving the centroid to the origin makes centreDistance the squared distance from the
    // centroid, which settles ties in area. The rings are copied, so the caller's polygon keeps
    // its coordinates.
    const Vector2<float> g = polygon.outer->getCentroid();
    const auto moved = [&](const Polygon2d& ring) {
        auto copy = std::make_shared<Polygon2d>(ring);
        for (auto& p : copy->points)
            p = {p.x - g.x, p.y - g.y};
        return copy;
    };
    Polygon2DUtils::Polygon2dWithHoles working;
    working.outer = moved(*polygon.outer);
    for (const auto& hole : polygon.holes)
        if (hole)
            working.holes.push_back(moved(*hole));

    LargestRectangleDanielsFast leaf(best);
    Trapezoidalization decomposition;
    if (!decomposition.build(working))
        return false;
    decomposition.trapezoidalize(true, true);
    decomposition.recurse(leaf);
    if (!leaf.best.isValid())
        return false;
    // If the search found nothing better, leaf.best still equals the starting record, which does
    // not beat itself. Without this exit the shift below would displace a record the caller
    // already had.
    if (best.isValid() && !leaf.best.isBetterThan(best))
        return false;
    best = leaf.best;
    // Only the sides move back. Area is unaffected by the shift, and centreDistance stays measured
    // from the centroid.
    best.minX += g.x;
    best.maxX += g.x;
    best.minY += g.y;
    best.maxY += g.y;
    return true;
}

} // namespace util
