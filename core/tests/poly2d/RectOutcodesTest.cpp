// Outcodes against the unit rectangle and the clear-of-rectangle test of segments.
#include "util/poly2d/RectOutcodes.h"

#include <gtest/gtest.h>

namespace {

using P2 = util::Vector2<float>;

TEST(RectOutcodes, SegmentsAgainstTheUnitSquare) {
    const util::Rect2f unit{0.f, 0.f, 1.f, 1.f};
    struct Case {
        P2 p, q;
        std::uint8_t codeP, codeQ;
        bool misses;
    };
    const Case cases[] = {
        {{-1, 0.5f}, {2, 0.5f}, 8, 2, false},      // opposite sides: crosses
        {{0.5f, 2}, {2, 0.5f}, 4, 2, true},        // beyond the top-right corner
        {{0.5f, 1.2f}, {1.2f, 0.5f}, 4, 2, false}, // cuts the corner
        {{0.2f, 1}, {0.8f, 1}, 4, 4, true},        // along the top side
        {{0.5f, 0.5f}, {5, 5}, 0, 6, false},       // an end inside
        {{-1, 2}, {2, -1}, 12, 3, false},          // diagonal through the middle
        {{-1, 0.5f}, {0.5f, 2}, 8, 4, true},       // beyond the top-left corner
        {{-0.5f, -0.5f}, {-0.2f, 2}, 9, 12, true}, // shares the left bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " -> " << c.q.x << "," << c.q.y);
        const std::uint8_t a = util::computeRectOutcode(unit, c.p, 8e-4f);
        const std::uint8_t b = util::computeRectOutcode(unit, c.q, 8e-4f);
        EXPECT_EQ(a, c.codeP);
        EXPECT_EQ(b, c.codeQ);
        EXPECT_EQ(util::segmentMissesRect(unit, c.p, c.q, a, b), c.misses);
    }
}

} // namespace
