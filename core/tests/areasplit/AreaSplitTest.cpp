/*
 * Checks that AreaSplit cuts polygons into pieces of the requested areas, sweeping along a
 * direction from the low end, and that it refuses bad input with a message. split turns ring lists
 * and areas into one call and returns what came out of it; areaOf and boxOf then measure a piece
 * by its area and by where it ends. A request larger than what is left yields the remainder, while
 * a strip behind the last cut is left out.
 */
#include "PolygonFixtures.h"

#include "util/poly2d/areasplit/AreaSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

namespace {

using namespace util::poly2d;
using namespace areasplittest;

double areaOf(const MultiPolygonList& piece) {
    double total = 0;
    for (const MultiPolygon* m : piece)
        for (std::size_t r = 0; r < m->rings.size(); ++r)
            total += m->ringArea(r);
    return total;
}

struct Box {
    // Starts inverted so that the first point sets all four sides. The maxima need -DBL_MAX, since
    // DBL_MIN is the smallest positive normal number.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
};
Box boxOf(const MultiPolygonList& piece) {
    Box b;
    for (const MultiPolygon* m : piece)
        for (const Point& p : m->position->values()) {
            b.minX = std::min(b.minX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxX = std::max(b.maxX, p.x);
            b.maxY = std::max(b.maxY, p.y);
        }
    return b;
}

struct Result {
    bool ok;
    std::vector<OwnedMultiPolygonList> pieces;
    std::vector<std::uint32_t> indices;
    std::wstring message;
};

Result split(const std::vector<std::vector<Ring>>& polygons, const std::vector<double>& areas,
             Point direction = {1, 0}) {
    std::vector<std::unique_ptr<MultiPolygon>> parts;
    for (const auto& rings : polygons)
        parts.push_back(multiPolygon(rings));
    const OwnedMultiPolygonList input = listOf(std::move(parts));
    std::vector<CutRequest> cuts;
    for (double a : areas)
        cuts.push_back({a, false});
    Result r;
    r.ok = AreaSplit(*input, direction, cuts, r.pieces, r.indices, &r.message);
    return r;
}

TEST(AreaSplit, PiecesOfTheRequestedAreas) {
    // The right edges follow from the areas. Triangle: x - x * x / 2 = 0.375 gives x = 0.5. Square
    // with a hole: 2 * 4 - 1 * 2 = 6 at x = 2, and of the 7 asked for next only 6 are left. Two
    // squares: area 1 is reached at x = 1, and the piece ends there, not in the gap up to x = 2.
    struct Case {
        const char* name;
        std::vector<std::vector<Ring>> input;
        std::vector<double> cuts;
        Point direction;
        std::vector<double> areas;
        std::vector<double> rightEdges; // largest x (or y for direction (0, 1)) of each piece
    } cases[] = {
        {"square, then a request past the total", {{square(0, 0, 1, 1)}}, {0.25, 10}, {1, 0}, {0.25, 0.75}, {0.25, 1}},
        {"the strip after the last cut is left out",
         {{square(0, 0, 1, 1)}},
         {0.5, 0.3},
         {1, 0},
         {0.5, 0.3},
         {0.5, 0.8}},
        {"triangle, quadratic slab", {{{{0, 0}, {1, 0}, {0, 1}}}}, {0.375}, {1, 0}, {0.375}, {0.5}},
        {"cut through a hole", {{square(0, 0, 4, 4), reversed(square(1, 1, 3, 3))}}, {6, 7}, {1, 0}, {6, 6}, {2, 4}},
        {"two squares, the first cut at the first one's side",
         {{square(0, 0, 1, 1)}, {square(2, 0, 3, 1)}},
         {1, 1},
         {1, 0},
         {1, 1},
         {1, 3}},
        {"horizontal cuts for direction (0, 1)", {{square(0, 0, 2, 1)}}, {0.5, 10}, {0, 1}, {0.5, 1.5}, {0.25, 1}},
        {"a cut ending at a vertex",
         {{{{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}}}},
         {1.5, 2},
         {1, 0},
         {1.5, 1.5},
         {1, 2}},
    };
    for (const Case& c : cases) {
        const Result r = split(c.input, c.cuts, c.direction);
        ASSERT_TRUE(r.ok) << c.name;
        ASSERT_EQ(r.pieces.size(), c.areas.size()) << c.name;
        for (std::size_t i = 0; i < c.areas.size(); ++i) {
            EXPECT_NEAR(areaOf(*r.pieces[i]), c.areas[i], 1e-12) << c.name << " piece " << i;
            const Box b = boxOf(*r.pieces[i]);
            // Pieces are measured on the axis the cuts move along.
            EXPECT_NEAR(c.direction.x == 1 ? b.maxX : b.maxY, c.rightEdges[i], 1e-12) << c.name << " piece " << i;
        }
    }
}

TEST(AreaSplit, ACutThroughAHoleRunsAlongBothSides) {
    const Result r = split({{square(0, 0, 4, 4), reversed(square(1, 1, 3, 3))}}, {6, 7});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.pieces[0]->size(), 1u);
    const MultiPolygon& left = *r.pieces[0]->front();
    ASSERT_EQ(left.rings.size(), 1u) << "one ring, no hole";
    // The corners are (0, 0), (2, 0), (2, 1), (1, 1), (1, 3), (2, 3), (2, 4) and (0, 4): the cut
    // opens the hole and leaves a C-shaped ring.
    EXPECT_EQ(left.rings[0].count, 8u);
    EXPECT_EQ(r.indices, (std::vector<std::uint32_t>{0, 0}));
}

TEST(AreaSplit, ACutAtAVertexAddsNoParallelEdge) {
    // The area is reached exactly at x = 1, where the vertex (1, 2) lies: the cut passes through it,
    // so both pieces are quads.
    const Result r = split({{{{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}}}}, {1.5, 2});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.pieces[0]->size(), 1u);
    const MultiPolygon& left = *r.pieces[0]->front();
    ASSERT_EQ(left.rings.size(), 1u);
    // The corners are (0, 0), (1, 0), (1, 2) and (0, 1). A cut placed a rounding error beside the
    // vertex would add a fifth.
    EXPECT_EQ(left.rings[0].count, 4u);
    const MultiPolygon& right = *r.pieces[1]->front();
    EXPECT_EQ(right.rings[0].count, 4u);
}

TEST(AreaSplit, WholeInputAndRefusals) {
    const Result equal = split({{square(0, 0, 1, 1)}, {square(2, 0, 3, 1)}}, {2});
    ASSERT_TRUE(equal.ok);
    // A request equal to the total gives one piece and no empty second one.
    ASSERT_EQ(equal.pieces.size(), 1u);
    EXPECT_EQ(equal.pieces[0]->size(), 2u);
    EXPECT_EQ(equal.indices, (std::vector<std::uint32_t>{0, 1}));
    const Result none = split({{square(0, 0, 1, 1)}}, {});
    ASSERT_TRUE(none.ok);
    // No requests at all still give one piece, not an empty result.
    EXPECT_EQ(none.pieces.size(), 1u);

    struct Refusal {
        std::vector<std::vector<Ring>> input;
        std::vector<double> cuts;
        const wchar_t* message;
    } refusals[] = {
        {{}, {1}, L"AreaSplit : Input multipolygon is empty."},
        {{{square(0, 0, 1, 1)}}, {0.5, 0}, L"AreaSplit : The cut's area must be positive."},
        {{{square(0, 0, 1, 1)}}, {0.5, -1}, L"AreaSplit : The cut's area must be positive."},
        // Invalid input: the second ring stops at a used edge and leaves an open interior chain.
        {{{square(0, 0, 1, 1), {{5, 5}, {0, 0}, {1, 0}}}}, {0.5}, L"AreaSplit : Computing the input's area failed."},
    };
    for (const Refusal& c : refusals) {
        const Result r = split(c.input, c.cuts);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.message, c.message);
        // Where a bad area follows the valid 0.5, no piece may be left behind from that first
        // request either.
        EXPECT_TRUE(r.pieces.empty());
    }
}

} // namespace
