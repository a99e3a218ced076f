// Random polygons with holes cut into pieces of random areas, each piece checked with CGAL's exact
// Boolean set operations: its area, that pieces do not overlap, that together they are the input
// before the last cut, and that each lies between its cut lines.
#include "PolygonFixtures.h"

#include "util/poly2d/areasplit/AreaSplit.h"
#include "util/poly2d/validation/ValidateMultiPolygons.h"

#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_set_2.h>
#include <CGAL/point_generators_2.h>
#include <CGAL/random_polygon_2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace util::poly2d;
using namespace areasplittest;
using Inexact = CGAL::Exact_predicates_inexact_constructions_kernel;
using Exact = CGAL::Exact_predicates_exact_constructions_kernel;
using ExactPolygon = CGAL::Polygon_2<Exact>;
using ExactWithHoles = CGAL::Polygon_with_holes_2<Exact>;
using ExactSet = CGAL::Polygon_set_2<Exact>;

// Doubles convert to the exact number type without rounding, so later areas and Boolean operations
// describe precisely the ring given. Vertex order is kept, and with it the orientation.
ExactPolygon exactRing(const Ring& ring) {
    ExactPolygon p;
    for (const Point& q : ring)
        p.push_back(Exact::Point_2(q.x, q.y));
    return p;
}

// Holes in a valid set run clockwise and have negative signed area, so adding them subtracts them
// from the outer boundary. The sum is exact and is rounded once, on return. An empty set gives 0.
double areaOf(const ExactSet& set) {
    std::vector<ExactWithHoles> parts;
    set.polygons_with_holes(std::back_inserter(parts));
    Exact::FT total = 0;
    for (const ExactWithHoles& p : parts) {
        total += p.outer_boundary().area();
        for (auto h = p.holes_begin(); h != p.holes_end(); ++h)
            total += h->area();
    }
    return CGAL::to_double(total);
}

// A simple outer ring from CGAL's random polygon generator and up to three square holes placed
// strictly inside it and apart from each other.
std::vector<Ring> randomPolygonWithHoles(std::mt19937& rng, CGAL::Random& cgalRandom) {
    std::vector<Inexact::Point_2> points;
    // Between 12 and 41 vertices.
    const int n = 12 + static_cast<int>(rng() % 30);
    CGAL::random_polygon_2(n, std::back_inserter(points),
                           CGAL::Random_points_in_square_2<Inexact::Point_2>(100.0, cgalRandom));
    Ring outer;
    for (const auto& p : points)
        outer.push_back({p.x(), p.y()});
    // CGAL's Boolean operations expect a counter-clockwise outer boundary, so the orientation is
    // settled before exactOuter is built and before the ring goes into the result.
    if (exactRing(outer).is_clockwise_oriented())
        outer = reversed(outer);
    const ExactPolygon exactOuter = exactRing(outer);
    std::vector<Ring> rings{outer};
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0), side(2.0, 12.0);
    std::vector<ExactPolygon> placed;
    // Stops at four rings, the outer one and three holes, or after 200 tries. A narrow polygon may
    // therefore come back with fewer holes, or none.
    for (int attempt = 0; attempt < 200 && rings.size() < 4; ++attempt) {
        const double x = coordinate(rng), y = coordinate(rng), s = side(rng);
        const Ring hole = square(x, y, x + s, y + s);
        const ExactPolygon exactHole = exactRing(hole);
        const bool cornersInside = std::all_of(hole.begin(), hole.end(), [&](const Point& p) {
            return exactOuter.bounded_side(Exact::Point_2(p.x, p.y)) == CGAL::ON_BOUNDED_SIDE;
        });
        // An outer vertex inside the square or on its border rejects the candidate, even if all
        // four square corners are inside the polygon.
        const bool outerCornersOutside = std::all_of(outer.begin(), outer.end(), [&](const Point& p) {
            return exactHole.bounded_side(Exact::Point_2(p.x, p.y)) == CGAL::ON_UNBOUNDED_SIDE;
        });
        // Corner tests alone say nothing about the stretches between corners. Any part of the
        // square left after subtracting the polygon also rejects it.
        std::vector<ExactWithHoles> outside;
        if (cornersInside && outerCornersOutside)
            CGAL::difference(exactHole, exactOuter, std::back_inserter(outside));
        if (!cornersInside || !outerCornersOutside || !outside.empty())
            continue;
        bool apart = true;
        for (const ExactPolygon& other : placed)
            apart = apart && !CGAL::do_intersect(other, exactHole);
        if (!apart)
            continue;
        placed.push_back(exactHole);
        // The hole is stored clockwise, as add_hole needs it later, while placed keeps the
        // counter-clockwise form that do_intersect needs.
        rings.push_back(reversed(hole));
    }
    return rings;
}

// Both generators have fixed seeds, so each run draws the same sequence. The round number in the
// failure messages tells which polygon failed.
TEST(AreaSplitCGALCheck, RandomPolygonsWithHoles) {
    std::mt19937 rng(34);
    CGAL::Random cgalRandom(34);
    std::size_t holes = 0;
    for (int round = 0; round < 25; ++round) {
        const std::vector<Ring> rings = randomPolygonWithHoles(rng, cgalRandom);
        holes += rings.size() - 1;
        std::vector<std::unique_ptr<MultiPolygon>> parts;
        parts.push_back(multiPolygon(rings));
        const OwnedMultiPolygonList input = listOf(std::move(parts));
        std::wstring message;
        ASSERT_TRUE(validateMultiPolygons(*input, message)) << round;

        ExactWithHoles exactInput(exactRing(rings[0]));
        for (std::size_t h = 1; h < rings.size(); ++h)
            exactInput.add_hole(exactRing(rings[h]));
        const double total = areaOf(ExactSet(exactInput));

        const bool alongY = rng() % 2 == 0;
        // Between 2 and 20 pieces.
        const int pieceCount = 2 + static_cast<int>(rng() % 19);
        std::vector<double> weights;
        double weightSum = 0;
        for (int i = 0; i < pieceCount; ++i) {
            // Weights lie between 0.2 and 1.2, which keeps pieces from becoming vanishingly small:
            // with 20 pieces the sum stays below about 23, so a share is above 0.8 percent of the
            // area.
            weights.push_back(0.2 + std::uniform_real_distribution<double>(0.0, 1.0)(rng));
            weightSum += weights.back();
        }
        std::vector<CutRequest> cuts;
        // The last weight gets no request of its own. The final request asks for ten times the
        // total, more than can be left, so its piece is whatever remains.
        for (int i = 0; i + 1 < pieceCount; ++i)
            cuts.push_back({total * weights[i] / weightSum, false});
        cuts.push_back({10 * total, false});

        std::vector<OwnedMultiPolygonList> pieces;
        std::vector<std::uint32_t> indices;
        ASSERT_TRUE(AreaSplit(*input, alongY ? Point{0, 1} : Point{1, 0}, cuts, pieces, indices, &message))
            << round << " " << std::string(message.begin(), message.end());
        ASSERT_EQ(pieces.size(), static_cast<std::size_t>(pieceCount)) << round;

        // Relative to the total area; the same number also serves as the slack for the coordinate
        // comparison.
        const double tolerance = 1e-9 * total;
        ExactSet all;
        double previousCut = -1e300;
        double remaining = total;
        for (int i = 0; i < pieceCount; ++i) {
            ExactSet piece;
            double lo = 1e300, hi = -1e300;
            for (const MultiPolygon* m : *pieces[i]) {
                // Each ring is a run of count positions starting at first in the shared position
                // array. Ring 0 is the outer boundary, the others are holes.
                ExactWithHoles p(exactRing(
                    std::vector<Point>(m->position->values().begin() + m->rings[0].first,
                                       m->position->values().begin() + m->rings[0].first + m->rings[0].count)));
                for (std::size_t r = 1; r < m->rings.size(); ++r)
                    p.add_hole(exactRing(
                        std::vector<Point>(m->position->values().begin() + m->rings[r].first,
                                           m->position->values().begin() + m->rings[r].first + m->rings[r].count)));
                // A piece may consist of several multipolygons. Joining them counts an overlap
                // among them once, so such an overlap shows up as missing area.
                piece.join(p);
                for (const Point& q : m->position->values()) {
                    lo = std::min(lo, alongY ? q.y : q.x);
                    hi = std::max(hi, alongY ? q.y : q.x);
                }
            }
            const double area = areaOf(piece);
            // With a total of 100 and requests of 30, 50 and 1000, the wanted areas are 30, 50 and
            // 20.
            const double wanted = i + 1 < pieceCount ? cuts[i].area : remaining;
            EXPECT_NEAR(area, wanted, tolerance) << round << " piece " << i;
            // Requested areas are subtracted, not measured ones, so errors of earlier pieces do
            // not hide in the expectation for the last.
            remaining -= cuts[i].area;
            EXPECT_GE(lo, previousCut - tolerance) << round << " piece " << i << " starts before its cut line";
            // The overlap is taken with the union of the earlier pieces, so it must be computed
            // before this piece is joined into all.
            ExactSet overlap(all);
            overlap.intersection(piece);
            EXPECT_NEAR(areaOf(overlap), 0.0, tolerance) << round << " piece " << i;
            all.join(piece);
            // The far extent of this piece stands in for the cut line that the next piece must not
            // start before.
            previousCut = hi;
        }
        // The pieces together are the input (the last piece takes the rest).
        ExactSet difference(exactInput);
        // Zero area here means that nothing is missing and nothing was added; comparing total
        // areas alone could let the two cancel out.
        difference.symmetric_difference(all);
        EXPECT_NEAR(areaOf(difference), 0.0, tolerance) << round;
    }
    // At most 75 holes are possible in 25 rounds.
    EXPECT_GT(holes, 20u) << "the generator must place holes for the cuts to pass through";
}

} // namespace
