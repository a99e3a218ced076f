// The largest axis-parallel rectangle in a polygon with holes, judged against a grid search with
// Boost.Geometry's `within`, and the record's comparison and corner rules.
#include "Poly2dTestSupport.h"

#include "util/poly2d/inscribed/InscribedRectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace poly2dtest;
using util::InscribedRectangle;

// The points keep the order they are given in, so the winding of the outer ring and of each hole
// reaches the search unchanged. The refused cases below depend on that.
util::Polygon2DUtils::Polygon2dWithHoles withHoles(const Ring& outer, const std::vector<Ring>& holes = {}) {
    util::Polygon2DUtils::Polygon2dWithHoles p;
    p.outer = ring(outer);
    for (const Ring& h : holes)
        p.holes.push_back(ring(h));
    return p;
}

Ring turned(Ring r, double degrees) {
    util::Polygon2d p(std::move(r));
    p.rotate(degrees);
    return p.points;
}

// One polygon for the grid comparison. Outer rings run counter-clockwise and holes clockwise,
// since the search refuses the opposite orders; the name only labels a failure.
struct Case {
    std::string name;
    Ring outer;
    std::vector<Ring> holes;
};

const Ring SQUARE = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

std::vector<Case> cases() {
    return {
        {"L", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, {}},
        {"U", {{0, 0}, {9, 0}, {9, 6}, {7, 6}, {7, 2}, {2, 2}, {2, 6}, {0, 6}}, {}},
        {"off-centre hole", SQUARE, {{{6, 2}, {6, 8}, {8, 8}, {8, 2}}}},
        {"two holes", SQUARE, {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}, {{5, 6}, {5, 9}, {9, 9}, {9, 6}}}},
        {"rectangle turned 30 degrees", turned({{0, 0}, {8, 0}, {8, 3}, {0, 3}}, 30.0), {}},
        {"square turned 45 degrees", {{1, 0}, {2, 1}, {1, 2}, {0, 1}}, {}},
        {"triangle", {{0, 0}, {7, 0}, {2, 5}}, {}},
        {"chevron", {{0, 0}, {4, 2}, {8, 0}, {8, 5}, {4, 7}, {0, 5}}, {}},
        {"sloped hole", {{0, 0}, {12, 0}, {12, 8}, {0, 8}}, {{{3, 2}, {2, 5}, {5, 6}, {6, 3}}}},
        {"house", {{0, 0}, {6, 0}, {6, 4}, {3, 7}, {0, 4}}, {}},
    };
}

// Star-shaped rings about the origin, some with a small square hole at their centre.
std::vector<Case> randomCases() {
    // The fixed seed makes the stars repeatable. All of them draw from this one engine, so adding
    // or reordering a star changes those after it.
    std::mt19937 random(77);
    std::vector<Case> out;
    for (int k = 0; k < 24; ++k) {
        // Corner counts run from 5 to 13. With five corners, neighbours are at most 1.6/5 of a
        // turn apart (about 115 degrees), so an edge stays at least about 1.07 from the origin.
        // The hole's corners lie only 0.71 away, which keeps it inside the star.
        Case c{"star " + std::to_string(k), starRing(random, 5 + k % 9, 2.0, 6.0), {}};
        if (k % 3 == 0)
            c.holes.push_back({{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}});
        out.push_back(std::move(c));
    }
    return out;
}

TEST(InscribedRectangle, ContainedAndNoSmallerThanTheGridSearch) {
    auto all = cases();
    for (auto& c : randomCases())
        all.push_back(std::move(c));
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh record, because the search reports success only when it improves
        // on the one passed in.
        InscribedRectangle best;
        ASSERT_TRUE(util::findLargestInscribedRectangle(withHoles(c.outer, c.holes), best));
        const BPolygon poly = toBoost(c.outer, c.holes);
        const GridRectangle grid = largestGridRectangle(poly);
        // The grid's best may be beaten but not missed by more than one cell each way. For the
        // off-centre hole the cells are 0.05 wide and nodes on the boundary do not count, so the
        // grid finds about 5.9 x 9.9 and the bound is 5.85 x 9.85 = 57.6, against a true 60.
        EXPECT_GE(best.area, (grid.width - grid.cellWidth) * (grid.height - grid.cellHeight));
        // Inside up to the search's 8e-4 tolerance on the boundary.
        bg::model::box<BPoint> shrunk(BPoint(best.minX + 2e-3, best.minY + 2e-3),
                                      BPoint(best.maxX - 2e-3, best.maxY - 2e-3));
        BPolygon rect;
        bg::convert(shrunk, rect);
        EXPECT_TRUE(bg::within(rect, poly)) << best.minX << " " << best.minY << " " << best.maxX << " " << best.maxY;
    }
}

TEST(InscribedRectangle, AxisRectangleGivesItselfAndASecondRunNothing) {
    InscribedRectangle best;
    ASSERT_TRUE(util::findLargestInscribedRectangle(withHoles({{1, 2}, {5, 2}, {5, 4}, {1, 4}}), best));
    EXPECT_NEAR(best.minX, 1.0, 1e-4);
    EXPECT_NEAR(best.minY, 2.0, 1e-4);
    EXPECT_NEAR(best.maxX, 5.0, 1e-4);
    EXPECT_NEAR(best.maxY, 4.0, 1e-4);
    EXPECT_NEAR(best.area, 8.0, 1e-3);
    const InscribedRectangle first = best;
    // The record still holds the first result, and an equal rectangle is not better, so the call
    // returns false and must leave the fields exactly as they were.
    EXPECT_FALSE(util::findLargestInscribedRectangle(withHoles({{1, 2}, {5, 2}, {5, 4}, {1, 4}}), best));
    EXPECT_EQ(best.minX, first.minX);
    EXPECT_EQ(best.area, first.area);
}

TEST(InscribedRectangle, RefusedPolygonsLeaveTheRecordUnchanged) {
    // The "no area" square does enclose a little, 1e-8, while the two lobes of the crossing ring
    // cancel to a signed area of zero.
    const std::vector<std::pair<std::string, util::Polygon2DUtils::Polygon2dWithHoles>> refused = {
        {"clockwise outer", withHoles({{0, 0}, {0, 4}, {4, 4}, {4, 0}})},
        {"counter-clockwise hole", withHoles(SQUARE, {{{2, 2}, {4, 2}, {4, 4}, {2, 4}}})},
        {"no area", withHoles({{0, 0}, {1e-4f, 0}, {1e-4f, 1e-4f}, {0, 1e-4f}})},
        {"crossing edges", withHoles({{0, 0}, {4, 4}, {4, 0}, {0, 4}})},
    };
    for (const auto& [name, polygon] : refused) {
        SCOPED_TRACE(name);
        InscribedRectangle best;
        EXPECT_FALSE(util::findLargestInscribedRectangle(polygon, best));
        EXPECT_FALSE(best.isValid());
        EXPECT_EQ(best.area, -1.0);
    }
}

TEST(InscribedRectangle, ComparisonByAreaThenCentreDistance) {
    // Area and distance are overwritten after construction, so they no longer match the unit
    // square's corners; the rows can then vary each one independently.
    const auto record = [](double area, double distance) {
        InscribedRectangle r = InscribedRectangle::spanning(0, 0, 1, 1);
        r.area = area;
        r.centreDistance = distance;
        return r;
    };
    const InscribedRectangle invalid;
    struct Row {
        InscribedRectangle a, b;
        bool better;
    };
    // At area 10 the relative share would be just 0.0005, so the fixed 0.005 decides. At 1000 it
    // grows to about 0.05, which covers the difference of 0.04 and leaves the choice to the
    // distance.
    const std::vector<Row> rows = {
        {record(10, 5), invalid, true},
        {invalid, record(10, 5), false},
        {record(10.006, 9), record(10, 1), true},  // area beyond 0.005 wins
        {record(10.004, 9), record(10, 1), false}, // within 0.005: the nearer centre
        {record(10.004, 1), record(10, 9), true},
        {record(1000.04, 9), record(1000, 1), false},  // 5e-5 of the larger area: 0.05
        {record(10, 1 + 1e-11), record(10, 1), false}, // exact tie keeps the earlier
        {record(10, 1), record(10, 1), false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].a.isBetterThan(rows[i].b), rows[i].better) << "row " << i;
    const auto zeros = invalid.toPolygon().points;
    ASSERT_EQ(zeros.size(), 4u);
    for (const P2& q : zeros)
        EXPECT_EQ(q, P2(0.f, 0.f));
    // Corners given in the wrong order are sorted, and the ring starts at the minimum corner and
    // runs counter-clockwise.
    EXPECT_EQ(InscribedRectangle::spanning(3, 4, 1, 2).toPolygon().points, (Ring{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));
}

TEST(InscribedRectangle, OffCentreHoleLeavesTheWiderStrip) {
    InscribedRectangle best;
    ASSERT_TRUE(util::findLargestInscribedRectangle(withHoles(SQUARE, {{{6, 2}, {6, 8}, {8, 8}, {8, 2}}}), best));
    // The strip left of the hole (6 x 10) beats the strips beside it (2 x 10, 10 x 2).
    EXPECT_NEAR(best.minX, 0.0, 1e-3);
    // The allowance of 1e-3 is just above the search's 8e-4 boundary tolerance.
    EXPECT_NEAR(best.maxX, 6.0, 1e-3);
    EXPECT_NEAR(best.minY, 0.0, 1e-3);
    EXPECT_NEAR(best.maxY, 10.0, 1e-3);
}

} // namespace
