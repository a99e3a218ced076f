// The largest axis-parallel rectangle in a convex ring: the rings returned as they are, turned
// and clockwise rings, flat chains, the seeded perturbation, and a grid search by Boost.Geometry.
#include "util/poly2d/LargestRectangle.h"
#include "Poly2dTestSupport.h"
#include "util/math/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace poly2dtest;

const Ring ZERO(4, P2(0.f, 0.f));

Ring turned(Ring r, double degrees) {
    util::Polygon2d p(std::move(r));
    p.rotate(degrees);
    return p.points;
}

TEST(LargestRectangle, RingsThatComeBackOrGiveNothing) {
    struct Case {
        const char* name;
        Ring input;
        Ring expected;
    };
    const Ring axis{{1, 1}, {4, 1}, {4, 3}, {1, 3}};
    const Ring diamond{{1, 0}, {2, 1}, {1, 2}, {0, 1}};
    const Ring clockwiseAxis{{1, 3}, {4, 3}, {4, 1}, {1, 1}};
    const Case cases[] = {
        {"axis-parallel rectangle", axis, axis},
        {"square turned by 45 degrees", diamond, diamond},
        {"clockwise axis-parallel rectangle", clockwiseAxis, clockwiseAxis},
        {"clockwise triangle", {{0, 0}, {1, 2}, {3, 0}}, ZERO},
        {"clockwise turned rectangle", turned({{0, 0}, {0, 1}, {2, 1}, {2, 0}}, 20.0), ZERO},
    };
    for (const Case& c : cases)
        for (bool perturb : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (perturb ? " perturbed" : ""));
            util::Polygon2dPtr p = ring(c.input);
            EXPECT_EQ(util::findLargestRectangleInConvexPolygon(p, perturb).points, c.expected);
        }
}

TEST(LargestRectangle, ATurnedRectangleGivesAnAxisParallelOne) {
    util::Polygon2dPtr p = ring(turned({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 30.0));
    const util::Polygon2dPtr input = p;
    const Ring r = util::findLargestRectangleInConvexPolygon(p, false).points;
    EXPECT_EQ(p, input) << "mode false must not replace the ring";
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].y, r[1].y);
    EXPECT_EQ(r[1].x, r[2].x);
    EXPECT_EQ(r[2].y, r[3].y);
    EXPECT_EQ(r[3].x, r[0].x);
    EXPECT_GT(area(r), 1.0);
}

TEST(LargestRectangle, FlatChainsGiveTheEdgeStartInsteadOfDividingByZero) {
    util::MonotoneChain chain;
    chain.addEdge({0, 0}, {0, 2}); // flat in x
    chain.addEdge({0, 2}, {2, 2}); // flat in y
    chain.before = util::LineSegment2d({1, -1}, {0, 0});
    chain.after = util::LineSegment2d({2, 2}, {3, 1});
    EXPECT_EQ(chain.parameterAtX(0.f), 0.f);
    EXPECT_FLOAT_EQ(chain.parameterAtX(1.f), 0.75f);
    EXPECT_FLOAT_EQ(chain.parameterAtY(1.f), 0.25f);
    EXPECT_EQ(chain.parameterAtX(-1.f), -1.f);
    EXPECT_EQ(chain.parameterAtY(3.f), 2.f);
    const P2 p = chain.pointAt(0.75f);
    EXPECT_FLOAT_EQ(p.x, 1.f);
    EXPECT_FLOAT_EQ(p.y, 2.f);
}

TEST(LargestRectangle, JitterDrawsFromTheGeneratorSeededWith1234) {
    RandomGenerator g;
    g.reset();
    util::Polygon2d p({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    p.jitter(g, 0.5f);
    const std::uint32_t s1 = (4096u * 1234u + 150889u) % 714025u;
    const std::uint32_t s2 = (4096u * s1 + 150889u) % 714025u;
    EXPECT_FLOAT_EQ(p.points[0].x, static_cast<float>(s1) / 714024.f * 0.5f * 10.f);
    EXPECT_FLOAT_EQ(p.points[0].y, static_cast<float>(s2) / 714024.f * 0.5f * 10.f);

    // The perturbation reseeds on every call: the same input gives the same ring.
    auto perturbed = [] {
        util::Polygon2dPtr r = ring({{0, 0}, {3, 0}, {3, 1}, {2, 2}, {0, 2}});
        float angle = 0.f;
        EXPECT_TRUE(util::perturbToGeneralPosition(r, angle));
        EXPECT_TRUE(r->hasDistinctCoordinates());
        EXPECT_TRUE(r->hasNoParallelEdges());
        return r->points;
    };
    EXPECT_EQ(perturbed(), perturbed());
}

// The best rectangle on a 200 x 200 grid over the ring's box: corners on grid points that lie
// within the ring (rows of a convex ring are contiguous).
struct GridBest {
    double area = 0.0, cellWidth = 0.0, cellHeight = 0.0;
    double width = 0.0, height = 0.0;
};

GridBest gridSearch(const BPolygon& poly) {
    constexpr int N = 200;
    double x0 = poly.outer()[0].x(), x1 = x0, y0 = poly.outer()[0].y(), y1 = y0;
    for (const BPoint& q : poly.outer()) {
        x0 = std::min(x0, q.x());
        x1 = std::max(x1, q.x());
        y0 = std::min(y0, q.y());
        y1 = std::max(y1, q.y());
    }
    GridBest best;
    best.cellWidth = (x1 - x0) / N;
    best.cellHeight = (y1 - y0) / N;
    std::vector<int> first(N + 1, N + 1), last(N + 1, -1);
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j) {
            const BPoint q(x0 + j * best.cellWidth, y0 + i * best.cellHeight);
            if (bg::within(q, poly)) {
                first[i] = std::min(first[i], j);
                last[i] = std::max(last[i], j);
            }
        }
    for (int a = 0; a <= N; ++a)
        for (int b = a + 1; b <= N; ++b) {
            const int columns = std::min(last[a], last[b]) - std::max(first[a], first[b]);
            if (columns <= 0)
                continue;
            const double w = columns * best.cellWidth, h = (b - a) * best.cellHeight;
            if (w * h > best.area) {
                best.area = w * h;
                best.width = w;
                best.height = h;
            }
        }
    return best;
}

// Triangles: the best rectangle touches three sides with a free fourth corner, which the exact
// cases find, so ours is no smaller than the grid's best less one cell row and column. Larger rings
// whose best rectangle touches the boundary with all four corners are only approached by the
// two- and three-corner cases; there ours must still lie inside and reach most of the grid's best.
TEST(LargestRectangle, AgainstAGridSearchOfInsideRectangles) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const bool triangle = k % 3 == 0;
        bg::model::multi_point<BPoint> cloud;
        for (int i = 0; i < (triangle ? 3 : 4 + k % 12); ++i)
            bg::append(cloud, BPoint(coordinate(random), coordinate(random)));
        BPolygon hull;
        bg::convex_hull(cloud, hull);
        Ring r;
        for (std::size_t i = 0; i + 1 < hull.outer().size(); ++i)
            r.emplace_back(static_cast<float>(hull.outer()[i].x()), static_cast<float>(hull.outer()[i].y()));
        if (util::Polygon2d(r).getSignedArea() < 0.0)
            std::reverse(r.begin(), r.end());
        const BPolygon poly = toBoost(r);

        util::Polygon2dPtr p = ring(r);
        Ring found = util::findLargestRectangleInConvexPolygon(p, false).points;
        if (found == ZERO) {
            p = ring(r);
            found = util::findLargestRectangleInConvexPolygon(p, true).points;
        }
        const GridBest grid = gridSearch(poly);
        if (triangle) {
            EXPECT_GE(area(found), (grid.width - grid.cellWidth) * (grid.height - grid.cellHeight));
        } else {
            EXPECT_GE(area(found), 0.6 * grid.area);
        }
        // Inside, up to float rounding on the boundary: shrunk by a hair towards its centre.
        const double cx = (found[0].x + found[2].x) / 2.0, cy = (found[0].y + found[2].y) / 2.0;
        for (const P2& q : found) {
            const BPoint shrunk(cx + (q.x - cx) * (1 - 1e-4), cy + (q.y - cy) * (1 - 1e-4));
            EXPECT_TRUE(bg::within(shrunk, poly)) << q.x << " " << q.y;
        }
    }
}

} // namespace
