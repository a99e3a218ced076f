// The vertical-decomposition sweep on small polygons whose chords are known.
#include "TrapezoidTestSupport.h"

#include <tuple>

namespace {

using namespace trapezoidtest;

std::size_t chordCount(const Trapezoidalization& t) {
    std::size_t n = 0;
    for (const auto& v : t.vertices)
        n += v.hasAbove ? 1 : 0;
    return n;
}

// Every link has its partner, the same x, and the upper end higher.
void expectConsistentChords(const Trapezoidalization& t) {
    for (std::size_t i = 0; i < t.vertices.size(); ++i) {
        const auto& v = t.vertices[i];
        if (!v.hasAbove)
            continue;
        const auto& u = t.vertices[v.above];
        EXPECT_TRUE(u.hasBelow && u.below == i) << i;
        EXPECT_EQ(u.x, v.x);
        EXPECT_GT(u.y, v.y);
    }
}

TEST(TrapezoidSweep, RectangleNeedsNoChord) {
    const auto t = decomposed(RECTANGLE);
    EXPECT_EQ(t.vertices.size(), 4u);
    EXPECT_EQ(chordCount(t), 0u);
}

TEST(TrapezoidSweep, LHexagonSplitsItsBottomUnderTheInnerCorner) {
    const auto t = decomposed(L_HEXAGON);
    ASSERT_EQ(t.vertices.size(), 7u);
    const auto& added = t.vertices[6];
    EXPECT_TRUE(added.steiner);
    EXPECT_EQ(added.x, 1.0);
    EXPECT_EQ(added.y, 0.0);
    EXPECT_EQ(t.vertices[0].next, 6u);
    EXPECT_EQ(added.next, 1u);
    // (1, 1) is linked down to it; (1, 1) to (1, 2) is a polygon edge, not a chord.
    EXPECT_TRUE(t.vertices[3].hasBelow);
    EXPECT_EQ(t.vertices[3].below, 6u);
    EXPECT_FALSE(t.vertices[3].hasAbove);
    EXPECT_FALSE(t.vertices[4].hasBelow);
    EXPECT_EQ(chordCount(t), 1u);
}

TEST(TrapezoidSweep, PentagonChordOnlyBelowItsReflexVertex) {
    const Points pentagon = {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};
    const auto t = decomposed(pentagon);
    ASSERT_EQ(t.vertices.size(), 6u);
    EXPECT_EQ(t.vertices[5].x, 1.0);
    EXPECT_EQ(t.vertices[5].y, 0.0);
    EXPECT_EQ(t.vertices[3].below, 5u);
    EXPECT_TRUE(t.vertices[3].hasBelow);
    EXPECT_FALSE(t.vertices[3].hasAbove);
    EXPECT_EQ(chordCount(t), 1u);

    Trapezoidalization upOnly;
    ASSERT_TRUE(upOnly.build(polygon(pentagon)));
    upOnly.trapezoidalize(false, true);
    EXPECT_EQ(upOnly.vertices.size(), 5u);
    EXPECT_EQ(chordCount(upOnly), 0u);
}

TEST(TrapezoidSweep, SquareHoleCornersReachTheOuterRing) {
    const auto t = decomposed({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{3, 3}, {3, 6}, {6, 6}, {6, 3}}});
    // One split of the top and one of the bottom edge per distinct hole x.
    EXPECT_EQ(t.vertices.size(), 12u);
    expectConsistentChords(t);
    EXPECT_EQ(chordCount(t), 4u);
    for (const auto& [x, y, up] :
         std::vector<std::tuple<double, double, bool>>{{3, 6, true}, {6, 6, true}, {3, 3, false}, {6, 3, false}}) {
        const auto corner = at(t, x, y);
        ASSERT_LT(corner, t.vertices.size());
        const auto& v = t.vertices[corner];
        EXPECT_EQ(up ? v.hasAbove : v.hasBelow, true) << x << "," << y;
        EXPECT_EQ(up ? v.hasBelow : v.hasAbove, false) << x << "," << y;
        EXPECT_EQ(t.vertices[up ? v.above : v.below].y, up ? 10.0 : 0.0);
    }
}

TEST(TrapezoidSweep, EdgeMetFromTwoVerticesAtOneXSplitsOnce) {
    // Three vertices at x = 2 see the one top edge above them.
    const auto t = decomposed({{0, 0}, {2, 0}, {2, 1}, {2, 2}, {4, 2}, {4, 5}, {0, 5}});
    std::size_t onTop = 0;
    for (const auto& v : t.vertices)
        onTop += (v.steiner && v.y == 5.0) ? 1 : 0;
    EXPECT_EQ(onTop, 1u);
    expectConsistentChords(t);
}

} // namespace
