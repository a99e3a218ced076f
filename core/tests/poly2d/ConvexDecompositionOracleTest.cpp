// The decomposition of random star-shaped polygons (half of them with a hole) against
// Boost.Geometry (convexity by hull area, area sums, coverage of sample points) and CGAL's optimal
// convex partition.
#include "Poly2dTestSupport.h"
#include "util/poly2d/ConvexDecomposition.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Partition_traits_2.h>
#include <CGAL/partition_2.h>

#include <gtest/gtest.h>

#include <iterator>
#include <list>

namespace {

using namespace poly2dtest;
using Polygon = util::Polygon2DUtils::Polygon2dWithHoles;

std::size_t optimalPieceCount(const Ring& r) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Traits = CGAL::Partition_traits_2<K>;
    std::list<Traits::Point_2> points;
    for (const P2& p : r)
        points.emplace_back(p.x, p.y);
    std::list<Traits::Polygon_2> parts;
    CGAL::optimal_convex_partition_2(points.begin(), points.end(), std::back_inserter(parts));
    return parts.size();
}

// Corners within 2 degrees of straight are left uncut by design; the samples avoid them.
bool hasNearlyStraightCorner(const Ring& r) {
    const std::size_t n = r.size();
    for (std::size_t i = 0; i < n; ++i)
        if (util::angleAtVertex(r[(i + n - 1) % n], r[i], r[(i + 1) % n]) > 177.f)
            return true;
    return false;
}

Ring sampleRing(std::mt19937& random, int n, double rMin, double rMax, bool clockwise) {
    for (;;) {
        Ring r = starRing(random, n, rMin, rMax, clockwise);
        if (!hasNearlyStraightCorner(r))
            return r;
    }
}

// Every sample point of a grid over the box lies in as many pieces as in the input (0 or 1);
// points within 1e-4 of a piece's outline are skipped.
void expectCoverage(const BPolygon& input, const std::vector<BPolygon>& pieces) {
    constexpr int N = 60;
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j) {
            const BPoint q(-1.0 + 2.0 * j / N, -1.0 + 2.0 * i / N);
            int count = 0;
            bool nearOutline = false;
            for (const BPolygon& p : pieces) {
                nearOutline = nearOutline || bg::distance(q, p.outer()) < 1e-4;
                count += bg::within(q, p) ? 1 : 0;
            }
            if (!nearOutline) {
                EXPECT_EQ(count, bg::within(q, input) ? 1 : 0) << q.x() << " " << q.y();
            }
        }
}

TEST(ConvexDecompositionOracle, RandomPolygonsSplitIntoConvexDisjointPiecesOfTheSameArea) {
    std::mt19937 random(20261229);
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        const bool withHole = k % 2 == 1;
        auto input = std::make_shared<Polygon>();
        const Ring outer = sampleRing(random, 6 + k % 9, 0.5, 1.0, false);
        input->outer = ring(outer);
        std::vector<Ring> holes;
        if (withHole) {
            holes.push_back(sampleRing(random, 4 + k % 5, 0.1, 0.3, true));
            input->holes.push_back(ring(holes.back()));
        }
        const double expected = bg::area(toBoost(outer, holes));

        std::vector<util::Polygon2dWithHolesPtr> pieces;
        ASSERT_TRUE(util::splitToConvexPolys(input, FLT_MAX, pieces));
        std::vector<BPolygon> boosted;
        double sum = 0.0;
        for (const util::Polygon2dWithHolesPtr& p : pieces) {
            EXPECT_TRUE(p->holes.empty());
            boosted.push_back(toBoost(p->outer->points));
            BPolygon hull;
            bg::convex_hull(boosted.back(), hull);
            const double a = bg::area(boosted.back());
            EXPECT_NEAR(bg::area(hull), a, 1e-4 * a);
            sum += a;
        }
        EXPECT_NEAR(sum, expected, 1e-5 * expected);
        expectCoverage(toBoost(outer, holes), boosted);
        if (!withHole) {
            EXPECT_LE(pieces.size(), 2 * optimalPieceCount(outer));
        }
    }
}

} // namespace
