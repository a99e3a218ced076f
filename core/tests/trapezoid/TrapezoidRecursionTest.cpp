// The median split and the two-level recursion, seen through a leaf that records its calls.
#include "TrapezoidTestSupport.h"

#include <algorithm>
#include <string>

namespace {

using namespace trapezoidtest;
using Index = Trapezoidalization::Index;

// Equality is exact, which suits the small integer corners compared in these tests.
struct Corner {
    double x, y;
    bool operator==(const Corner&) const = default;
};

// The fields follow the order of the four index arguments of processTrapezoid, so a recorded call
// can be filled in by position.
struct TrapezoidCall {
    Corner upperRight, lowerLeft, upperLeft, lowerRight;
    bool rotated;
};

// Writes one letter per callback, T for a trapezoid, R for a region and M for a pruning question,
// so a test can compare the whole order of the recursion with one string. The arguments are kept
// beside it for closer checks.
class RecordingLeaf : public Trapezoidalization::RecursionLeaf {
public:
    explicit RecordingLeaf(bool improve = true) : improve(improve) {}

    bool processTrapezoid(const Trapezoidalization& t, Index i0, Index i1, Index i2, Index i3, bool rotated) override {
        // Indices mean something only together with the region passed in, so the coordinates are
        // copied out while it is at hand.
        const auto c = [&](Index i) { return Corner{t.vertices[i].x, t.vertices[i].y}; };
        trapezoids.push_back({c(i0), c(i1), c(i2), c(i3), rotated});
        calls += "T";
        return false;
    }
    void processRegion(const Trapezoidalization& region) override {
        // Stored as a copy, so the region can be inspected after the recursion has returned.
        regions.push_back(region);
        calls += "R";
    }
    // Answers the same for each question. With false the recursion should be cut off at its first
    // step.
    bool mayImprove(const Trapezoidalization&, bool) override {
        calls += "M";
        return improve;
    }

    bool improve;
    std::string calls;
    std::vector<TrapezoidCall> trapezoids;
    std::vector<Trapezoidalization> regions;
};

TEST(MedianSplit, MedianLiesBetweenTheMiddleDistinctCoordinates) {
    const auto median = [](std::vector<double> xs) {
        Trapezoidalization t;
        // Only x matters to the median; the links are dummies and no ring is formed.
        for (const double x : xs)
            t.vertices.push_back({x, 0, 0, false, 0, 0, false, false});
        return t.medianX();
    };
    EXPECT_EQ(median({0, 1, 2, 3}), 1.5);
    // Sorted, the values are 0, 0, 4, 5, and the result lies halfway between 0 and 4. It never
    // falls on a vertex, so the vertical line through it crosses edges in their interior. With
    // fewer than two distinct values there is no such place and the result is empty.
    EXPECT_EQ(median({5, 0, 4, 0}), 2.0);
    EXPECT_EQ(median({0, 4}), 2.0);
    EXPECT_FALSE(median({3, 3, 3}).has_value());
    EXPECT_FALSE(median({}).has_value());
}

TEST(MedianSplit, RectangleIsOneCrossedTrapezoid) {
    const auto t = decomposed(RECTANGLE);
    std::vector<Trapezoidalization::Crossing> crossings;
    std::vector<Trapezoidalization> pieces;
    std::vector<Trapezoidalization::Wall> walls;
    t.crossingsAt(*t.medianX(), crossings);
    ASSERT_EQ(crossings.size(), 1u);
    // The crossing names the corners (4, 2) and (0, 0): the trapezoid met at x = 2 spans the full
    // rectangle. Both of its sides are polygon edges, so no wall and no piece remain.
    EXPECT_EQ(crossings[0], (Trapezoidalization::Crossing{2, 0}));
    t.splitAtCrossings(crossings, pieces, walls);
    EXPECT_TRUE(walls.empty());
    EXPECT_TRUE(pieces.empty());
}

TEST(MedianSplit, TriangleKeepsItsRightHalf) {
    const auto t = decomposed(TRIANGLE);
    // The sweep adds a foot at (2, 0) under the apex, so the distinct x values are 0, 2 and 4. The
    // line at 1.0 crosses the left half, and the right half is left over as a piece.
    EXPECT_EQ(t.medianX(), 1.0);
    std::vector<Trapezoidalization::Crossing> crossings;
    std::vector<Trapezoidalization> pieces;
    std::vector<Trapezoidalization::Wall> walls;
    t.crossingsAt(1.0, crossings);
    ASSERT_EQ(crossings.size(), 1u);
    const Index apex = at(t, 2, 3), foot = at(t, 2, 0);
    EXPECT_EQ(crossings[0], (Trapezoidalization::Crossing{apex, 0}));
    t.splitAtCrossings(crossings, pieces, walls);
    ASSERT_EQ(walls.size(), 1u);
    // A wall lists its upper end first.
    EXPECT_EQ(walls[0], (Trapezoidalization::Wall{apex, foot}));
    ASSERT_EQ(pieces.size(), 1u);
    const auto& half = pieces[0];
    ASSERT_EQ(half.vertices.size(), 3u);
    EXPECT_EQ(at(half, 4, 0), 0u);
    EXPECT_EQ(at(half, 2, 3), 1u);
    EXPECT_EQ(at(half, 2, 0), 2u);
    // The foot was a Steiner point and the apex had a chord in the parent. In the piece that chord
    // is an ordinary edge, so the marks must be gone.
    for (const auto& v : half.vertices)
        EXPECT_FALSE(v.hasAbove || v.hasBelow || v.steiner);
}

TEST(MedianSplit, HoleOnARightWallJoinsTheOuterRingInOneLoop) {
    // The extra corners at x = 1, 2 and 3 pull the median to the left of the hole, to 4.5 between
    // 3 and 6. The crossed trapezoid then ends at x = 6, where the hole's corner (6, 5) cuts its
    // right side into two walls.
    const auto t = decomposed({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {10, 0}, {10, 10}, {0, 10}},
                              {{{6, 5}, {7.5f, 7}, {9, 5}, {7.5f, 3}}});
    ASSERT_EQ(t.medianX(), 4.5);
    std::vector<Trapezoidalization::Crossing> crossings;
    std::vector<Trapezoidalization> pieces;
    std::vector<Trapezoidalization::Wall> walls;
    t.crossingsAt(4.5, crossings);
    t.splitAtCrossings(crossings, pieces, walls);
    // The right wall bottom to top, then the left wall top to bottom.
    ASSERT_EQ(walls.size(), 3u);
    EXPECT_EQ(walls[0], (Trapezoidalization::Wall{at(t, 6, 5), at(t, 6, 0)}));
    EXPECT_EQ(walls[1], (Trapezoidalization::Wall{at(t, 6, 10), at(t, 6, 5)}));
    EXPECT_EQ(walls[2], (Trapezoidalization::Wall{at(t, 3, 10), at(t, 3, 0)}));
    // The pieces come in no assumed order, so the right one is found by its first vertex.
    const auto right = std::find_if(pieces.begin(), pieces.end(), [](const auto& p) { return p.vertices[0].x >= 6; });
    ASSERT_NE(right, pieces.end());
    const auto twice = std::count_if(right->vertices.begin(), right->vertices.end(),
                                     [](const auto& v) { return v.x == 6 && v.y == 5; });
    // The loop goes from the outer ring along one wall to the hole, round it, and back along the
    // other wall, passing (6, 5) on arrival and on departure.
    EXPECT_EQ(twice, 2);
    // Right of x = 6 lies a 4 by 10 strip of area 40, less the diamond hole with diagonals 3 and
    // 4, area 6.
    EXPECT_NEAR(twiceArea(*right), 2 * (40.0 - 6.0), 1e-9);
}

// One split loses no area: the crossed trapezoids and the pieces tile the region.
TEST(MedianSplit, CrossedTrapezoidsAndPiecesCoverTheRegion) {
    const std::vector<std::pair<Points, std::vector<Points>>> regions = {
        {TRIANGLE, {}},
        {L_HEXAGON, {}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{3, 3}, {3, 6}, {6, 6}, {6, 3}}}},
        {{{0, 0}, {3, 1}, {6, 0}, {9, 2}, {8, 6}, {5, 4}, {4, 7}, {1, 5}}, {{{2, 2}, {3, 4}, {4, 2.5f}}}},
    };
    for (const auto& [outer, holes] : regions) {
        const auto t = decomposed(outer, holes);
        std::vector<Trapezoidalization::Crossing> crossings;
        std::vector<Trapezoidalization> pieces;
        std::vector<Trapezoidalization::Wall> walls;
        t.crossingsAt(*t.medianX(), crossings);
        t.splitAtCrossings(crossings, pieces, walls);
        RecordingLeaf leaf;
        double covered = 0.0;
        for (const auto& c : crossings)
            t.processCrossedTrapezoid(c, leaf, false);
        for (const auto& z : leaf.trapezoids) {
            // This order runs counter-clockwise, so the shoelace terms add up to a positive
            // doubled area, like the pieces. When two corners coincide, as at a triangle's tip,
            // their term is zero. For TRIANGLE the crossed half gives 6 and the piece 6, together
            // the full 12.
            const Corner ring[] = {z.upperRight, z.upperLeft, z.lowerLeft, z.lowerRight};
            for (int k = 0; k < 4; ++k)
                covered += ring[k].x * ring[(k + 1) % 4].y - ring[(k + 1) % 4].x * ring[k].y;
        }
        for (const auto& p : pieces)
            covered += twiceArea(p);
        EXPECT_NEAR(covered, twiceArea(t), 1e-9) << outer.size();
    }
}

TEST(TrapezoidRecursion, RectangleMakesOneTrapezoidCall) {
    RecordingLeaf leaf;
    decomposed(RECTANGLE).recurse(leaf);
    // One question, then one trapezoid: with no walls and no pieces there is nothing to descend
    // into.
    EXPECT_EQ(leaf.calls, "MT");
    const auto& z = leaf.trapezoids[0];
    EXPECT_EQ(z.upperRight, (Corner{4, 2}));
    EXPECT_EQ(z.lowerLeft, (Corner{0, 0}));
    EXPECT_EQ(z.upperLeft, (Corner{0, 2}));
    EXPECT_EQ(z.lowerRight, (Corner{4, 0}));
    EXPECT_FALSE(z.rotated);
}

TEST(TrapezoidRecursion, TriangleGivesWallThenPieceThenLeftHalf) {
    RecordingLeaf leaf;
    decomposed(TRIANGLE).recurse(leaf);
    // Top step, wall test, the wall's histogram (one rotated trapezoid), the right piece, the left half.
    EXPECT_EQ(leaf.calls, "MMMTMTT");
    ASSERT_EQ(leaf.trapezoids.size(), 3u);
    const auto& wallRegion = leaf.trapezoids[0];
    EXPECT_TRUE(wallRegion.rotated);
    // The wall is the chord at x = 2. Its region is turned clockwise, (x, y) to (y, -x), which
    // makes the wall horizontal: the apex (2, 3) becomes (3, -2) and (4, 0) becomes (0, -4).
    EXPECT_EQ(wallRegion.upperRight, (Corner{3, -2}));
    EXPECT_EQ(wallRegion.lowerLeft, (Corner{0, -4}));
    EXPECT_EQ(wallRegion.upperLeft, (Corner{0, 0}));
    const auto& piece = leaf.trapezoids[1];
    EXPECT_FALSE(piece.rotated);
    EXPECT_EQ(piece.upperRight, (Corner{4, 0}));
    EXPECT_EQ(piece.upperLeft, (Corner{2, 3}));
    EXPECT_EQ(piece.lowerLeft, (Corner{2, 0}));
    const auto& left = leaf.trapezoids[2];
    EXPECT_FALSE(left.rotated);
    EXPECT_EQ(left.upperRight, (Corner{2, 3}));
    EXPECT_EQ(left.lowerLeft, (Corner{0, 0}));
    // The left side has shrunk to the vertex (0, 0), so upper left and lower left are the same
    // point.
    EXPECT_EQ(left.upperLeft, (Corner{0, 0}));
    EXPECT_EQ(left.lowerRight, (Corner{2, 0}));
}

TEST(TrapezoidRecursion, LHexagonWallSeesTheBottomBar) {
    RecordingLeaf leaf;
    // The split crosses the column x 0..1, y 0..2, whose one wall is the chord from (1, 1) to (1,
    // 0). The wall's view comes first, then the piece to the right, then the column itself.
    decomposed(L_HEXAGON).recurse(leaf);
    ASSERT_EQ(leaf.trapezoids.size(), 3u);
    // The bar x 0..2, y 0..1 turned clockwise is x 0..1, y -2..0.
    const auto& bar = leaf.trapezoids[0];
    EXPECT_TRUE(bar.rotated);
    EXPECT_EQ(bar.upperRight, (Corner{1, 0}));
    EXPECT_EQ(bar.lowerLeft, (Corner{0, -2}));
    EXPECT_EQ(bar.upperLeft, (Corner{0, 0}));
    EXPECT_EQ(bar.lowerRight, (Corner{1, -2}));
    EXPECT_EQ(leaf.trapezoids[1].upperRight, (Corner{2, 1}));
    EXPECT_EQ(leaf.trapezoids[1].lowerLeft, (Corner{1, 0}));
    EXPECT_EQ(leaf.trapezoids[2].upperRight, (Corner{1, 2}));
    EXPECT_EQ(leaf.trapezoids[2].lowerLeft, (Corner{0, 0}));
}

TEST(TrapezoidRecursion, SecondLevelWallsBecomeRegionsInTheCallersFrame) {
    // A staircase: the wall under (2, 2) sees steps to its right, whose chords are second-level walls.
    RecordingLeaf leaf;
    decomposed({{0, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {0, 4}}).recurse(leaf);
    ASSERT_FALSE(leaf.regions.empty());
    for (const auto& r : leaf.regions) {
        util::Vector2<double> min, max;
        r.getBoundingBox(min, max, false);
        // In the turned frame y is -x, so a region that was not turned back would show negative y
        // here. The positive area below also shows that its rings kept their direction.
        EXPECT_GE(min.x, 0.0);
        EXPECT_LE(max.x, 4.0);
        EXPECT_GE(min.y, 0.0);
        EXPECT_LE(max.y, 4.0);
        EXPECT_GT(twiceArea(r), 0.0);
        for (const auto& v : r.vertices)
            EXPECT_FALSE(v.hasAbove || v.hasBelow);
        // The extremes must index the region's own list and not the one it was cut from.
        EXPECT_LT(r.topVertex, r.vertices.size());
        EXPECT_LT(r.bottomVertex, r.vertices.size());
    }
}

TEST(TrapezoidRecursion, PruningLeafStopsAtOnce) {
    RecordingLeaf leaf(false);
    decomposed({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{3, 3}, {3, 6}, {6, 6}, {6, 3}}}).recurse(leaf);
    // A refusal at the first question ends the work before any split, so neither a trapezoid nor a
    // piece follows.
    EXPECT_EQ(leaf.calls, "M");
}

TEST(TrapezoidRecursion, SingleXRegionStopsItsBranch) {
    Trapezoidalization flat;
    // Two vertices at x = 1, linked to each other. There is no median between distinct x values,
    // so after the one question the recursion has to stop and not look for a split.
    flat.vertices = {{1, 0, 1, false, 0, 0, false, false}, {1, 2, 0, false, 0, 0, false, false}};
    RecordingLeaf leaf;
    flat.recurse(leaf);
    EXPECT_EQ(leaf.calls, "M");
}

TEST(TrapezoidRecursion, RemoveSteinerPointsKeepsCornersAndReferences) {
    auto t = decomposed({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{3, 3}, {3, 6}, {6, 6}, {6, 3}}});
    // Eight corners plus four Steiner points, at x = 3 and x = 6 on the top and bottom edges.
    ASSERT_EQ(t.vertices.size(), 12u);
    // As an extreme this Steiner point is still referred to, so it has to survive. The other three
    // go, leaving 12 - 3 = 9 vertices, and both extremes must be renumbered to match.
    const Index keptSteiner = at(t, 3, 10);
    t.hasYExtremes = true;
    t.topVertex = keptSteiner;
    t.bottomVertex = at(t, 3, 6);
    Trapezoidalization compact;
    t.removeSteinerPoints(compact);
    ASSERT_EQ(compact.vertices.size(), 9u);
    EXPECT_EQ(compact.vertices[compact.topVertex].x, 3.0);
    EXPECT_EQ(compact.vertices[compact.topVertex].y, 10.0);
    EXPECT_EQ(compact.vertices[compact.bottomVertex].y, 6.0);
    // Outer ring 0..4 (with the kept chord end), hole 5..8, each numbered consecutively.
    for (Index i = 0; i < compact.vertices.size(); ++i) {
        const auto& v = compact.vertices[i];
        EXPECT_FALSE(v.hasAbove || v.hasBelow);
        EXPECT_EQ(v.next, i == 4 ? 0 : (i == 8 ? 5 : i + 1)) << i;
    }
    // Steiner points lie on existing edges, so dropping them leaves the area unchanged.
    EXPECT_NEAR(twiceArea(compact), twiceArea(t), 1e-9);
}

TEST(TrapezoidRecursion, HistogramReferencesStayInsideItsList) {
    // The rotated L-hexagon with its base chord from (0, -1) to (1, -1); the target held stale
    // references from an earlier use.
    Trapezoidalization r;
    ASSERT_TRUE(r.build(polygon({{0, 0}, {0, -1}, {0, -2}, {1, -2}, {1, -1}, {2, -1}, {2, 0}})));
    r.hasXExtremes = true;
    r.leftVertex = 1;
    r.rightVertex = 4;
    r.trapezoidalize(true, true);
    Trapezoidalization h;
    // 999 is beyond the end of the list, so if the extraction left either value in place, the
    // range of the result would be broken.
    h.topVertex = h.bottomVertex = 999;
    r.extractHistogram(h);
    ASSERT_EQ(h.vertices.size(), 6u);
    EXPECT_EQ(h.rightVertex, 3u);
    EXPECT_EQ(h.vertices[h.topVertex].y, 0.0);
    EXPECT_EQ(h.vertices[h.bottomVertex].y, -2.0);
    // The base covers x from 0 to 1, and above and below it the region reaches from y = -2 to 0,
    // an area of 2. The arm between x = 1 and 2 is not over the base and is cut away, though the
    // whole region has area 3.
    EXPECT_NEAR(twiceArea(h), 2.0 * 2.0, 1e-12);
}

} // namespace
