// Building the vertex list: validation, ring links, truncation, reversal and the bounding box.
#include "TrapezoidTestSupport.h"

#include <limits>
#include <string>

namespace {

using namespace trapezoidtest;

// One row of the validation table. The name is printed when the row fails, since all rows share
// one assertion.
struct BuildCase {
    std::string name;
    Points outer;
    std::vector<Points> holes;
    bool accepted;
};

const Points SQUARE = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Points INNER_CW = {{3, 3}, {3, 6}, {6, 6}, {6, 3}};
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

TEST(TrapezoidBuild, AcceptsOnlyValidPolygons) {
    // Each rejected row breaks one rule while staying otherwise plausible. The spike runs up x =
    // 10 to y = 12 and back to 11, so two edges overlap; the touching hole has its corner (0, 5)
    // on the left edge; the coincident case visits (5, 5) twice. In the last row 1e30 scaled by
    // 10^4 is 1e34, far beyond the 9.2e18 a 64-bit integer holds.
    const std::vector<BuildCase> cases = {
        {"one point", {{1, 1}}, {}, false},
        {"two points", {{0, 0}, {1, 0}}, {}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, {}, false},
        {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {}, false},
        {"square with clockwise hole", SQUARE, {INNER_CW}, true},
        {"counter-clockwise hole", SQUARE, {{{3, 3}, {6, 3}, {6, 6}, {3, 6}}}, false},
        {"empty hole skipped", SQUARE, {{}}, true},
        {"three collinear corners", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {}, true},
        {"spike back along an edge", {{0, 0}, {10, 0}, {10, 10}, {10, 12}, {10, 11}, {0, 10}}, {}, false},
        {"hole touching the outer ring", SQUARE, {{{0, 5}, {3, 7}, {3, 3}}}, false},
        {"coincident vertices", {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}}, {}, false},
        {"NaN coordinate", {{0, 0}, {10, 0}, {10, NaN}, {0, 10}}, {}, false},
        {"infinite coordinate", {{0, 0}, {INF, 0}, {10, 10}, {0, 10}}, {}, false},
        {"beyond the integer range at four decimals", {{0, 0}, {1e30f, 0}, {1e30f, 1e30f}, {0, 1e30f}}, {}, false},
    };
    for (const auto& c : cases) {
        // A fresh object per row keeps a rejected build from influencing the next one.
        Trapezoidalization t;
        EXPECT_EQ(t.build(polygon(c.outer, c.holes)), c.accepted) << c.name;
    }
}

TEST(TrapezoidBuild, RingsAreConsecutiveRunsAndExtremesStartUnset) {
    Trapezoidalization t;
    // Stale values are planted first, so the checks at the end prove that build resets them and
    // does not merely inherit the defaults.
    t.hasXExtremes = t.hasYExtremes = true;
    t.topVertex = 7;
    ASSERT_TRUE(t.build(polygon(SQUARE, {INNER_CW})));
    ASSERT_EQ(t.vertices.size(), 8u);
    // The outer ring takes indices 0 to 3 and closes on 0; the hole follows as 4 to 7 and closes
    // on 4.
    const std::vector<Trapezoidalization::Index> next = {1, 2, 3, 0, 5, 6, 7, 4};
    for (std::size_t i = 0; i < next.size(); ++i) {
        EXPECT_EQ(t.vertices[i].next, next[i]) << i;
        EXPECT_FALSE(t.vertices[i].steiner || t.vertices[i].hasAbove || t.vertices[i].hasBelow);
    }
    EXPECT_EQ(t.vertices[5].x, 3.0);
    EXPECT_EQ(t.vertices[5].y, 6.0);
    EXPECT_FALSE(t.hasXExtremes || t.hasYExtremes);
    EXPECT_EQ(t.topVertex, 0u);
}

TEST(TrapezoidBuild, TruncatesTowardZeroAtFourDecimals) {
    Trapezoidalization t;
    // Scaled by 10^4, 0.00004 is 0.4 and becomes 0, and 1.23456 is 12345.6 and becomes 1.2345,
    // where rounding would give 1.2346. The negative inputs tell truncation from floor, which
    // would turn -0.00004 into -0.0001.
    ASSERT_TRUE(t.build(polygon({{0.00004f, -0.00004f}, {1.23456f, 0}, {1, -1.23456f + 3}, {-1.23456f, 1}})));
    EXPECT_EQ(t.vertices[0].x, 0.0);
    EXPECT_EQ(t.vertices[0].y, 0.0);
    EXPECT_DOUBLE_EQ(t.vertices[1].x, 1.2345);
    EXPECT_DOUBLE_EQ(t.vertices[3].x, -1.2345);
}

TEST(TrapezoidBuild, ReverseTwiceRestoresEveryLink) {
    Trapezoidalization t;
    ASSERT_TRUE(t.build(polygon(SQUARE, {INNER_CW})));
    const auto before = t.vertices;
    t.reverseOrientation();
    EXPECT_EQ(t.vertices[1].next, 0u);
    EXPECT_EQ(t.vertices[4].next, 7u);
    // The area is 100 - 9 = 91, so the doubled sum goes from 182 to -182 once both rings are
    // turned.
    EXPECT_LT(twiceArea(t), 0.0);
    t.reverseOrientation();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(t.vertices[i].next, before[i].next);
}

TEST(TrapezoidBuild, BoundingBoxScansOrReadsExtremesOrChains) {
    Trapezoidalization empty;
    util::Vector2<double> min, max;
    // With no vertices the box comes back inverted, min above max, which a caller can recognise as
    // empty.
    empty.getBoundingBox(min, max, true);
    EXPECT_EQ(min.x, std::numeric_limits<double>::max());
    EXPECT_EQ(min.y, std::numeric_limits<double>::max());
    EXPECT_EQ(max.x, -std::numeric_limits<double>::max());
    EXPECT_EQ(max.y, -std::numeric_limits<double>::max());

    // A region monotone in x: top (2, 3) down the left side to bottom (0, 0), then along the bottom.
    Trapezoidalization t;
    ASSERT_TRUE(t.build(polygon({{0, 0}, {4, 0}, {4, 1}, {2, 3}, {-1, 2}})));
    t.getBoundingBox(min, max, true);
    EXPECT_EQ(min.x, -1.0);
    EXPECT_EQ(max.x, 4.0);
    EXPECT_EQ(max.y, 3.0);

    // A chord named by top and bottom: the y range is the chord's, x comes from the two chains.
    t.hasYExtremes = true;
    t.topVertex = 3;
    t.bottomVertex = 0;
    t.getBoundingBox(min, max, true);
    EXPECT_EQ(min.y, 0.0);
    EXPECT_EQ(max.y, 3.0);
    EXPECT_EQ(min.x, -1.0); // chain 3, 4
    EXPECT_EQ(max.x, 4.0);  // chain 0, 1, 2
    // Vertex 4 is (-1, 2). The chain from 0 to 4 still passes vertex 3 at y = 3, yet the expected
    // maximum is 2, so y comes from the two named vertices and not from a scan.
    t.topVertex = 4;
    t.getBoundingBox(min, max, false);
    EXPECT_EQ(max.y, 2.0);
    EXPECT_EQ(max.x, 4.0);
}

} // namespace
