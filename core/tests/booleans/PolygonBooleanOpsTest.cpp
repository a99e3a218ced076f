/*
 * Checks polygon conversion to an integer grid, set operations on the grid polygons, their export
 * as a flat mesh and the recovery when the engine throws. The helpers build sets through
 * toPolygonSet and measure them in grid units, where one input unit is 8192 steps, so areas of
 * axis-parallel shapes can be compared exactly. Later tests hand apply an engine of their own,
 * which records its operands or fails on purpose. That makes the retry sequence visible without
 * needing input on which the real engine breaks.
 */
#include "util/poly2d/PolygonBooleanOps.h"

#include "util/math/RandomGenerator.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/mesh/MeshMaterial.h"

#include "mox/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using util::PolygonBooleanOps;
using Set = PolygonBooleanOps::PolygonSet;
using Ring = PolygonBooleanOps::Ring;
using Point = PolygonBooleanOps::Point;

// Corners run counter-clockwise from (x0, y0) and the first is not repeated; toPolygonSet closes
// the ring. Holes are built with the same winding as outer rings.
Ring square(double x0, double y0, double size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

// The result is dereferenced without a check because refused input comes back as an empty set, not
// as null.
Set setOf(const Ring& outer, const std::vector<Ring>& holes = {}) {
    return *PolygonBooleanOps::toPolygonSet(outer, &holes);
}

// Area of a closed ring of grid points, in grid units.
double ringArea(const std::vector<Point>& ring) {
    double s = 0.0;
    // Pairs each point with its successor, so the ring must repeat its first point or the last
    // edge is lost. Writing i + 1 < size() also keeps an empty ring from wrapping the unsigned
    // count. The products are taken in double because grid coordinates use the full int range. A
    // unit square sums to 2 * 8192 * 8192 and halves to 67108864.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        s += static_cast<double>(ring[i].x()) * ring[i + 1].y() - static_cast<double>(ring[i + 1].x()) * ring[i].y();
    return std::fabs(s) / 2.0;
}

// Holes can be subtracted whatever their winding, since ringArea drops the sign.
double area(const Set& set) {
    double a = 0.0;
    for (const auto& p : set) {
        a += ringArea(std::vector<Point>(p.begin(), p.end()));
        for (auto h = p.begin_holes(); h != p.end_holes(); ++h)
            a -= ringArea(std::vector<Point>(h->begin(), h->end()));
    }
    return a;
}

std::size_t holeCount(const Set& set) {
    std::size_t n = 0;
    for (const auto& p : set)
        n += static_cast<std::size_t>(std::distance(p.begin_holes(), p.end_holes()));
    return n;
}

TEST(PolygonBooleanOps, GridAndClosedRings) {
    const Set set = setOf({{0.00006, 0.00007}, {1, 0}, {1, 1}});
    ASSERT_EQ(set.size(), 1u);
    const std::vector<Point> ring(set[0].begin(), set[0].end());
    ASSERT_EQ(ring.size(), 4u);
    // 0.00006 * 8192 is 0.49 and goes to 0, while 0.00007 * 8192 is 0.57 and goes to 1, so this is
    // rounding and not truncation.
    EXPECT_EQ(ring[0], Point(0, 1));
    EXPECT_EQ(ring[1], Point(8192, 0));
    EXPECT_EQ(ring[3], ring[0]);
    // Halfway values go to the even integer.
    const Set halves = setOf({{0.5 / 8192, 1.5 / 8192}, {2.5 / 8192, 0}, {0, -0.5 / 8192}});
    const std::vector<Point> h(halves[0].begin(), halves[0].end());
    // 0.5 becomes 0, 1.5 and 2.5 both become 2, and -0.5 becomes 0. Rounding halves away from zero
    // would give 1, 2, 3 and -1.
    EXPECT_EQ(h[0], Point(0, 2));
    EXPECT_EQ(h[1], Point(2, 0));
    EXPECT_EQ(h[2], Point(0, 0));
    EXPECT_TRUE(PolygonBooleanOps::toPolygonSet({})->empty());
}

TEST(PolygonBooleanOps, CoordinatesOutsideTheGridGiveTheEmptySet) {
    testsupport::CapturingLogHandler log;
    // 262143 units and 8 grid units of perturbation still fit 32 bits; 262144 does not.
    EXPECT_EQ(setOf(square(262142.0, -262143.0, 1.0)).size(), 1u);
    // -262144 * 8192 is exactly the smallest 32-bit integer, yet it is refused too, as it leaves
    // no room for a move of 8 downwards. NaN compares false with everything, so a check that only
    // looks for values beyond a limit would let it pass.
    const double bad[] = {262144.0, -262144.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e300};
    for (double c : bad) {
        EXPECT_TRUE(setOf({{0, 0}, {c, 0}, {0, 1}}).empty()) << c;
        // One bad point in a hole empties the whole set; the outer ring is not kept without its
        // hole.
        EXPECT_TRUE(setOf(square(0, 0, 10), {{{1, 1}, {2, 1}, {1, c}}}).empty()) << c;
    }
    bool warned = false;
    for (const auto& e : log.entries())
        warned = warned ||
                 (e.level == mox::LOG_WARNING && e.message.find(L"outside the integer grid") != std::wstring::npos);
    EXPECT_TRUE(warned);
}

TEST(PolygonBooleanOps, SquaresAndOperationCodes) {
    const Set a = setOf(square(0, 0, 1)), b = setOf(square(2, 0, 1)), cover = setOf(square(-1, -1, 3));
    const double unit = 8192.0 * 8192.0;
    // Code 0 is union, 1 intersection and 2 difference. The squares a and b lie one unit apart, so
    // their union stays in two pieces.
    EXPECT_EQ(PolygonBooleanOps::apply(a, b, 0, 8).size(), 2u);
    EXPECT_TRUE(PolygonBooleanOps::apply(a, b, 1, 8).empty());
    const Set difference = PolygonBooleanOps::apply(a, b, 2, 8);
    ASSERT_EQ(difference.size(), 1u);
    EXPECT_EQ(area(difference), unit);
    EXPECT_TRUE(PolygonBooleanOps::apply(a, cover, 2, 8).empty());
    // Any other code copies the first operand.
    const Set copy = PolygonBooleanOps::apply(a, b, 3, 8);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_TRUE(std::equal(copy[0].begin(), copy[0].end(), a[0].begin(), a[0].end()));
    // The difference of a square and a smaller one inside it has a hole.
    const Set framed = PolygonBooleanOps::apply(cover, a, 2, 8);
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(holeCount(framed), 1u);
    // The 3 x 3 cover less the unit square leaves 9 - 1 = 8 units.
    EXPECT_EQ(area(framed), 8 * unit);
    Set united = a;
    // The first argument is both operand and result. Spans 0 to 1 and 0.5 to 1.5 merge into 0 to
    // 1.5, and 0.5 falls exactly on grid step 4096, so the area has no rounding error.
    PolygonBooleanOps::unite(united, setOf(square(0.5, 0, 1)));
    ASSERT_EQ(united.size(), 1u);
    EXPECT_EQ(area(united), 1.5 * unit);
    for (const auto& p : united) {
        const std::vector<Point> ring(p.begin(), p.end());
        EXPECT_EQ(ring.front(), ring.back());
    }
}

TEST(PolygonBooleanOps, MeshOfASquareWithAHole) {
    const Set set = setOf(square(0, 0, 4), {square(1, 1, 1)});
    const std::unique_ptr<util::Mesh> mesh =
        PolygonBooleanOps::toMesh("walls", util::makeDefaultMeshMaterial(), set, 2.5f);
    EXPECT_EQ(mesh->name, "walls");
    ASSERT_EQ(mesh->faces.size(), 2u);
    // Face 0 is the outer ring and face 1 the hole, told apart by opposite normals.
    EXPECT_EQ(mesh->faces[0].normal, util::Vector3<float>(0, 0, 1));
    EXPECT_EQ(mesh->faces[1].normal, util::Vector3<float>(0, 0, -1));
    // Each ring has five grid points but gives four vertices, because the closing repeat is
    // dropped.
    ASSERT_EQ(mesh->vertices.size(), 8u);
    for (const auto& v : mesh->vertices)
        EXPECT_EQ(v.z, 2.5f);
    // Grid step 32768 divided by 8192 is back at 4 input units.
    EXPECT_EQ(mesh->vertices[1], util::Vector3<float>(4, 0, 2.5f));
    EXPECT_EQ(mesh->faces[1].vertexIndices, (util::Mesh::IndexList{4, 5, 6, 7}));
    // The list names the face that has holes, then its hole faces, then the end mark.
    EXPECT_EQ(mesh->holes, (util::Mesh::IndexList{0, 1, util::Mesh::HOLE_END}));
    EXPECT_TRUE(mesh->normals.empty());
    EXPECT_TRUE(mesh->edges.empty());
    EXPECT_TRUE(mesh->uvSets[0].empty());
}

TEST(PolygonBooleanOps, FailuresRetryWithFreshPerturbationsOfTheCallersOperand) {
    const Set a = setOf(square(0, 0, 2)), b = setOf(square(1, 1, 2), {square(1.5, 1.5, 0.5)});
    std::vector<Set> seen;
    int failures = 2;
    auto engine = [&](const Set& x, const Set& y, int op) {
        // Recording comes before the throw so that failed attempts are kept as well. The counter
        // goes 2, 1, 0, so two calls fail and the third reaches the real engine.
        seen.push_back(y);
        if (failures-- > 0)
            throw std::runtime_error("Boost.Polygon internal error.");
        return PolygonBooleanOps::runBoost(x, y, op);
    };
    const Set result = PolygonBooleanOps::apply(a, b, 1, 8, engine);
    ASSERT_EQ(seen.size(), 3u);
    // The first attempt gets b itself, each retry a new perturbation of b's outer rings only.
    EXPECT_TRUE(std::equal(seen[0][0].begin(), seen[0][0].end(), b[0].begin(), b[0].end()));
    const std::vector<Point> original(b[0].begin(), b[0].end());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_EQ(seen[attempt].size(), 1u);
        EXPECT_EQ(holeCount(seen[attempt]), 0u);
        const std::vector<Point> moved(seen[attempt][0].begin(), seen[attempt][0].end());
        EXPECT_EQ(moved.front(), moved.back());
        // Each point moved by at most 8 grid units from a point of b.
        for (const Point& p : moved) {
            // A moved point may match any point of b, so the check does not depend on where the
            // retried ring starts.
            bool near = false;
            for (const Point& q : original)
                near = near || (std::abs(p.x() - q.x()) <= 8 && std::abs(p.y() - q.y()) <= 8);
            EXPECT_TRUE(near);
        }
    }
    // A generator restarted for each retry would produce the same points twice.
    EXPECT_FALSE(std::equal(seen[1][0].begin(), seen[1][0].end(), seen[2][0].begin(), seen[2][0].end()));
    // The answer is the third attempt's: a against the second perturbation.
    const Set expected = PolygonBooleanOps::runBoost(a, seen[2], 1);
    EXPECT_EQ(area(result), area(expected));
    // The overlap is the unit square from (1, 1) to (2, 2); b's hole would have cut it to 0.75.
    // Moving two of its sides by up to 8 steps changes the area by about 16 * 8192, well within
    // the tolerance, while a quarter unit is far outside it.
    EXPECT_NEAR(area(result), 8192.0 * 8192.0, 8192.0 * 40);

    // The perturbation follows the generator of the Part: the first point's offsets are the
    // first two draws of a stream seeded with 1234.
    RandomGenerator g;
    // x must be drawn before y, as the draws come from one stream. A draw of 0.7 gives 8 * 0.4 =
    // 3.2 and so an offset of 3.
    const double dx = std::trunc(std::nearbyint(8.0 * (2.0 * g.nextValue() - 1.0)));
    const double dy = std::trunc(std::nearbyint(8.0 * (2.0 * g.nextValue() - 1.0)));
    const std::vector<Point> firstRetry(seen[1][0].begin(), seen[1][0].end());
    bool found = false;
    for (const Point& p : firstRetry)
        found = found || p == Point(original[0].x() + static_cast<int>(dx), original[0].y() + static_cast<int>(dy));
    EXPECT_TRUE(found);

    int calls = 0;
    const Set none = PolygonBooleanOps::apply(a, b, 0, 8, [&](const Set&, const Set&, int) -> Set {
        ++calls;
        throw std::runtime_error("Boost.Polygon internal error.");
    });
    EXPECT_TRUE(none.empty());
    // After three failed attempts apply gives up with an empty set, and the engine's exception
    // does not reach the caller.
    EXPECT_EQ(calls, 3);
}

TEST(PolygonBooleanOps, PerturbationsLeavingTheGridGiveTheEmptySet) {
    // A ring on the corners of the 32-bit range: a retry would move points past it.
    testsupport::CapturingLogHandler log;
    const int hi = std::numeric_limits<int>::max(), lo = std::numeric_limits<int>::min();
    const std::vector<Point> ring{{hi, hi}, {lo, hi}, {lo, lo}, {hi, lo}, {hi, hi}};
    Set extreme(1);
    // The ring is stored directly because toPolygonSet would refuse these coordinates.
    extreme[0].set(ring.begin(), ring.end());
    int calls = 0;
    const Set result = PolygonBooleanOps::apply(extreme, extreme, 0, 8, [&](const Set&, const Set&, int) -> Set {
        ++calls;
        throw std::runtime_error("Boost.Polygon internal error.");
    });
    EXPECT_TRUE(result.empty());
    // The first attempt uses the operand unchanged. The retry is abandoned while its points are
    // being moved, before the engine is called again.
    EXPECT_EQ(calls, 1);
    bool warned = false;
    for (const auto& e : log.entries())
        warned = warned || (e.level == mox::LOG_WARNING && e.message.find(L"perturbed polygon") != std::wstring::npos);
    EXPECT_TRUE(warned);
}

} // namespace
