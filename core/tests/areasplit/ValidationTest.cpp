/*
 * Runs lists of polygons through the validation and checks both the verdict and the exact message,
 * then tests the ring predicates by themselves. In the table a polygon is its outer ring followed
 * by its holes, with outer rings counter-clockwise and holes clockwise. Neighbouring rows fix the
 * limits: rings may meet at a corner in some pairings and not in others. Rows that break two rules
 * at once fix which message wins.
 */
#include "PolygonFixtures.h"

#include "util/poly2d/validation/RingPredicates.h"
#include "util/poly2d/validation/ValidateMultiPolygons.h"

#include <gtest/gtest.h>

namespace {

using namespace util::poly2d;
using namespace areasplittest;

TEST(ValidateMultiPolygons, Cases) {
    const Ring outer = square(0, 0, 10, 10);
    // The edges cross at (2/3, 2/3), but the signed area is +1, so the ring has the right
    // orientation and is refused for the crossing alone.
    const Ring bowTie{{0, 1}, {2, 0}, {2, 2}, {0, 0}};
    struct Case {
        const char* name;
        std::vector<std::vector<Ring>> polygons;
        const wchar_t* message; // null: passes
    } cases[] = {
        {"counter-clockwise square", {{square(0, 0, 1, 1)}}, nullptr},
        {"clockwise square", {{reversed(square(0, 0, 1, 1))}}, L"operation: input has wrong orientation."},
        {"clockwise hole required", {{outer, square(2, 2, 4, 4)}}, L"operation: input has wrong orientation."},
        {"repeated vertex", {{{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}}}, L"operation: input has zero-length edges."},
        {"last equals first", {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}}, L"operation: input has zero-length edges."},
        {"zero length before self-intersection",
         {{{{0, 1}, {2, 0}, {2, 0}, {2, 2}, {0, 0}}}},
         L"operation: input has zero-length edges."},
        {"bow-tie", {{bowTie}}, L"operation: input is self-intersecting."},
        {"triangle", {{{{0, 0}, {1, 0}, {0, 1}}}}, nullptr},
        {"figure eight touching at a corner", {{{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}}}, nullptr},
        {"holes sharing a corner",
         {{outer, reversed(square(2, 2, 4, 4)), reversed(square(4, 4, 6, 6))}},
         L"operation: input has overlapping holes."},
        {"hole at an outer corner", {{outer, {{0, 0}, {2, 5}, {5, 2}}}}, nullptr},
        {"hole touching an outer edge",
         {{outer, {{5, 0}, {3, 3}, {7, 3}}}},
         L"operation: input has a hole that is not fully inside."},
        {"hole outside",
         {{outer, reversed(square(12, 2, 14, 4))}},
         L"operation: input has a hole that is not fully inside."},
        {"outer rings sharing an edge",
         {{square(0, 0, 1, 1)}, {square(1, 0, 2, 1)}},
         L"operation: input has overlapping polygons."},
        {"outer rings sharing a corner",
         {{square(0, 0, 1, 1)}, {square(1, 1, 2, 2)}},
         L"operation: input has overlapping polygons."},
        {"polygon in a hole", {{outer, reversed(square(2, 2, 8, 8))}, {square(3, 3, 5, 5)}}, nullptr},
        {"polygon around another's hole, listed first",
         {{square(3, 3, 5, 5)}, {outer, reversed(square(2, 2, 8, 8))}},
         nullptr},
        {"polygon in a hole touching its corner",
         {{outer, reversed(square(2, 2, 8, 8))}, {{{2, 2}, {5, 3}, {3, 5}}}},
         nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<MultiPolygon>> parts;
        for (const auto& rings : c.polygons)
            parts.push_back(multiPolygon(rings));
        const OwnedMultiPolygonList list = listOf(std::move(parts));
        // Validation must leave the message alone on success, so the text starts with a marker
        // that is compared below.
        std::wstring message = L"untouched";
        const bool valid = validateMultiPolygons(*list, message);
        EXPECT_EQ(valid, c.message == nullptr) << c.name;
        EXPECT_EQ(message, c.message != nullptr ? std::wstring(c.message) : L"untouched") << c.name;
    }
}

TEST(RingPredicates, ContactAndChains) {
    // Against ring 0, ring 1 shares the corner (2, 2), ring 2 overlaps it and ring 3 lies apart.
    const auto m = multiPolygon({square(0, 0, 2, 2), square(2, 2, 4, 4), square(1, 1, 3, 3), square(5, 5, 6, 6)});
    const RingView a = RingView::of(*m, 0), corner = RingView::of(*m, 1), crossing = RingView::of(*m, 2),
                   apart = RingView::of(*m, 3);
    EXPECT_EQ(ringsContact(a, corner, true), 1) << "touch at (2, 2)";
    // The last argument decides whether a shared corner is a mere touch, 1, or counts like a
    // crossing, 2.
    EXPECT_EQ(ringsContact(a, corner, false), 2);
    EXPECT_EQ(ringsContact(a, crossing, true), 2);
    EXPECT_EQ(ringsContact(a, apart, true), 0);

    // Chains through v = (0, 0): a wedge of the first quadrant.
    const Point v{0, 0}, a0{0, 1}, a1{1, 0};
    EXPECT_FALSE(chainsCrossAtVertex(a0, v, a1, {1, 1}, {2, 1})) << "both inside";
    EXPECT_FALSE(chainsCrossAtVertex(a0, v, a1, {-1, 0}, {0, -1})) << "both outside";
    // The chain crosses when its two ends lie on different sides: (1, 1) is in the wedge and (-1,
    // -1) is not.
    EXPECT_TRUE(chainsCrossAtVertex(a0, v, a1, {1, 1}, {-1, -1}));
    // Collinear chain: sides of the line through v and a0.
    EXPECT_FALSE(chainsCrossAtVertex({0, 1}, v, {0, -1}, {1, 1}, {1, -1}));
    // The line is x = 0, and the ends at x = 1 and x = -1 lie on opposite sides.
    EXPECT_TRUE(chainsCrossAtVertex({0, 1}, v, {0, -1}, {1, 1}, {-1, -1}));

    bool onVertex = false;
    // A point on a corner is not inside, but the flag reports it.
    EXPECT_FALSE(pointInRing({2, 2}, a, onVertex));
    EXPECT_TRUE(onVertex);
    // The flag is still true from the call above, so this also shows that a call resets it.
    EXPECT_TRUE(pointInRing({1, 1}, a, onVertex));
    EXPECT_FALSE(onVertex);
}

} // namespace
