// The best-rectangle record: comparison, corners, outcodes and the boundary test of a candidate.
#include "util/poly2d/inscribed/InscribedRectangle.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

// 8e-4 as the single-precision value.
constexpr double TOLERANCE = static_cast<double>(8e-4f);
constexpr double NEAR_ZERO = 1e-25;

using Vertex = Trapezoidalization::Vertex;

// Needs p.y != q.y. edgeStaysOutside calls it only when one end has an above or below bit that the
// other lacks, so the heights differ there; yAtX relies on the left and right bits in the same
// way.
double xAtY(const Vertex& p, const Vertex& q, double y) {
    return (y - p.y) * (q.x - p.x) / (q.y - p.y) + p.x;
}

double yAtX(const Vertex& p, const Vertex& q, double x) {
    return (x - p.x) * (q.y - p.y) / (q.x - p.x) + p.y;
}

bool isPair(std::uint8_t cp, std::uint8_t cq, std::uint8_t a, std::uint8_t b) {
    return (cp == a && cq == b) || (cp == b && cq == a);
}

} // namespace

InscribedRectangle InscribedRectangle::spanning(double x0, double y0, double x1, double y1) {
    InscribedRectangle r;
    r.minX = std::min(x0, x1);
    r.maxX = std::max(x0, x1);
    r.minY = std::min(y0, y1);
    r.maxY = std::max(y0, y1);
    r.area = (r.maxX - r.minX) * (r.maxY - r.minY);
    const double cx = (r.minX + r.maxX) / 2.0;
    const double cy = (r.minY + r.maxY) / 2.0;
    r.centreDistance = cx * cx + cy * cy;
    return r;
}

bool InscribedRectangle::isBetterThan(const InscribedRectangle& other) const {
    if (!isValid())
        return false;
    if (!other.isValid())
        return true;
    // The relative part takes over above an area of 100. Near 200 the band is about 0.01, so areas
    // 200.000 and 200.008 tie and the centres decide.
    const double tolerance = std::max(0.005, 5e-5 * std::max(area, other.area));
    if (std::abs(area - other.area) > tolerance)
        return area > other.area;
    if (std::abs(centreDistance - other.centreDistance) > 1e-10)
        return centreDistance < other.centreDistance;
    // A full tie is not better, so the record already held stays.
    return false;
}

Polygon2d InscribedRectangle::toPolygon() const {
    if (area < 0.0)
        return Polygon2d(std::vector<Vector2<float>>(4, Vector2<float>(0.f, 0.f)));
    const auto x0 = static_cast<float>(minX), y0 = static_cast<float>(minY);
    const auto x1 = static_cast<float>(maxX), y1 = static_cast<float>(maxY);
    return Polygon2d({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Bits are set independently, so corner zones combine two: 12 is above left, 3 is below right.
// With maxX = 10, x = 9.9995 already gets bit 2, since the limit is 9.9992.
std::uint8_t InscribedRectangle::outcode(const Vertex& p) const {
    std::uint8_t code = 0;
    if (p.y <= minY + TOLERANCE)
        code |= 1;
    if (p.x >= maxX - TOLERANCE)
        code |= 2;
    if (p.y >= maxY - TOLERANCE)
        code |= 4;
    if (p.x <= minX + TOLERANCE)
        code |= 8;
    return code;
}

bool InscribedRectangle::edgeStaysOutside(const Vertex& p, const Vertex& q, std::uint8_t cp, std::uint8_t cq) const {
    if (cp == 0 || cq == 0)
        return false;
    // A shared bit puts both ends beyond the same side, and a straight edge cannot leave that
    // half-plane in between.
    if ((cp & cq) != 0)
        return true;
    const auto beyondVertical = [&](double x) {
        return static_cast<std::uint8_t>((maxX <= x + TOLERANCE ? 2 : 0) | (minX >= x - TOLERANCE ? 8 : 0));
    };
    const auto beyondHorizontal = [&](double y) {
        return static_cast<std::uint8_t>((minY >= y - TOLERANCE ? 1 : 0) | (maxY <= y + TOLERANCE ? 4 : 0));
    };
    const bool topLeftBottomRight = isPair(cp, cq, 12, 3);
    // The edge joins opposite corner zones. For the box 0..4 by 0..2, the edge (-1, 3) to (5, -1)
    // meets y = 2 at x = 0.5, within the top side, so m is 0 and it enters. When m and o together
    // name the corner itself (12 or 6), the edge passes through that corner and on into the
    // interior.
    if (topLeftBottomRight || isPair(cp, cq, 6, 9)) {
        const std::uint8_t m = beyondVertical(xAtY(p, q, maxY));
        if (m == 0)
            return false;
        const std::uint8_t o = beyondHorizontal(yAtX(p, q, topLeftBottomRight ? minX : maxX));
        if (o == 0)
            return false;
        return (o | m) != (topLeftBottomRight ? 12 : 6);
    }
    if (isPair(cp, cq, 1, 4) || isPair(cp, cq, 2, 8))
        return false;
    const auto either = [&](std::uint8_t code) { return cp == code || cq == code; };
    // The other end lies to the left or right here, so the edge misses the interior only if it
    // crosses the top line beyond a vertical side. The next three cases mirror this.
    if (either(4))
        return beyondVertical(xAtY(p, q, maxY)) != 0;
    if (either(1))
        return beyondVertical(xAtY(p, q, minY)) != 0;
    if (either(2))
        return beyondHorizontal(yAtX(p, q, maxX)) != 0;
    if (either(8))
        return beyondHorizontal(yAtX(p, q, minX)) != 0;
    // Reached only by codes 5 and 10 together, which takes a rectangle at most two tolerances wide
    // and high.
    return true;
}

EdgeLine::EdgeLine(const Vertex& from, const Vertex& to) : p(from), q(to) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // A vertical edge gets slope 0 and intercept p.y, just as a horizontal one would, so callers
    // must look at kind before using yAt. (2, 1) to (2, 5) has slope 0, intercept 1 and kind
    // VERTICAL.
    slope = std::abs(dx) < NEAR_ZERO ? 0.0 : dy / dx;
    intercept = p.y - slope * p.x;
    minX = std::min(p.x, q.x);
    maxX = std::max(p.x, q.x);
    minY = std::min(p.y, q.y);
    maxY = std::max(p.y, q.y);
    if (std::abs(slope) >= NEAR_ZERO)
        kind = SLOPED;
    else if (std::abs(dx) > std::abs(dy))
        kind = HORIZONTAL;
    else if (std::abs(dy) > std::abs(dx))
        kind = VERTICAL;
    else
        kind = POINT;
}

double EdgeLine::clampX(double x) const {
    return std::clamp(x, minX, maxX);
}

double EdgeLine::clampY(double y) const {
    return std::clamp(y, minY, maxY);
}

} // namespace util
