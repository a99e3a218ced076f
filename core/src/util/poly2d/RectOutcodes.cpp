// Point outcodes against a rectangle and the segment test built on them.
#include "util/poly2d/RectOutcodes.h"

namespace util {

namespace {

// A crossing this close to a side, even on its inner side, counts as beyond it, so a segment that
// only clips a free corner is reported as a miss.
constexpr float CROSSING_TOLERANCE = 8e-4f;

// Left and right bits of a crossing at abscissa d.
std::uint8_t horizontalBits(const Rect2f& r, float d) {
    std::uint8_t bits = 0;
    if (d + CROSSING_TOLERANCE >= r.maxX)
        bits |= OUT_RIGHT;
    if (r.minX >= d - CROSSING_TOLERANCE)
        bits |= OUT_LEFT;
    return bits;
}

// Bottom and top bits of a crossing at height f.
std::uint8_t verticalBits(const Rect2f& r, float f) {
    std::uint8_t bits = 0;
    if (r.minY >= f - CROSSING_TOLERANCE)
        bits |= OUT_BOTTOM;
    if (f + CROSSING_TOLERANCE >= r.maxY)
        bits |= OUT_TOP;
    return bits;
}

bool isPair(std::uint8_t a, std::uint8_t b, std::uint8_t x, std::uint8_t y) {
    return (a == x && b == y) || (a == y && b == x);
}

} // namespace

// With t = 0.5 and a rectangle from 0 to 10, p.x = 9.6 gives 10.1 >= 10 and sets the right bit. In
// a rectangle narrower than twice t a point can get two opposite bits.
std::uint8_t computeRectOutcode(const Rect2f& rect, const Vector2<float>& p, float t) {
    std::uint8_t code = 0;
    if (rect.minY >= p.y - t)
        code |= OUT_BOTTOM;
    if (p.x + t >= rect.maxX)
        code |= OUT_RIGHT;
    if (p.y + t >= rect.maxY)
        code |= OUT_TOP;
    if (rect.minX >= p.x - t)
        code |= OUT_LEFT;
    return code;
}

bool segmentMissesRect(const Rect2f& r, const Vector2<float>& p, const Vector2<float>& q, std::uint8_t a,
                       std::uint8_t b) {
    // In the calls below one endpoint has a bit that the other lacks, so the coordinates differ
    // and the divisor is not zero.
    auto xAt = [&](float y) { return (y - p.y) * (q.x - p.x) / (q.y - p.y) + p.x; };
    auto yAt = [&](float x) { return (x - p.x) * (q.y - p.y) / (q.x - p.x) + p.y; };
    if (a == 0 || b == 0)
        return false;
    if ((a & b) != 0)
        return true;
    if (isPair(a, b, OUT_TOP | OUT_LEFT, OUT_BOTTOM | OUT_RIGHT) ||
        isPair(a, b, OUT_BOTTOM | OUT_LEFT, OUT_TOP | OUT_RIGHT)) {
        const bool topLeft = isPair(a, b, OUT_TOP | OUT_LEFT, OUT_BOTTOM | OUT_RIGHT);
        const std::uint8_t m = horizontalBits(r, xAt(r.maxY));
        if (m == 0)
            return false;
        const std::uint8_t o = verticalBits(r, yAt(topLeft ? r.minX : r.maxX));
        if (o == 0)
            return false;
        // Passing around a free corner yields that corner's bits, such as right | top on the way
        // from top left to bottom right: a miss. The bits of an endpoint's own corner mean that
        // the segment enters there.
        return (m | o) != (topLeft ? (OUT_TOP | OUT_LEFT) : (OUT_TOP | OUT_RIGHT));
    }
    // Codes 1 and 4, or 2 and 8, are opposite sides, so the segment spans the rectangle.
    if (a == 4 * b || b == 4 * a)
        return false;
    if (a == OUT_TOP || b == OUT_TOP)
        return horizontalBits(r, xAt(r.maxY)) != 0;
    if (a == OUT_BOTTOM || b == OUT_BOTTOM)
        return horizontalBits(r, xAt(r.minY)) != 0;
    if (a == OUT_RIGHT || b == OUT_RIGHT)
        return verticalBits(r, yAt(r.maxX)) != 0;
    if (a == OUT_LEFT || b == OUT_LEFT)
        return verticalBits(r, yAt(r.minX)) != 0;
    return true;
}

} // namespace util
