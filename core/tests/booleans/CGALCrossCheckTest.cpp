// Boolean operations on random polygons with holes checked against CGAL's exact Boolean set
// operations on the same grid-snapped input.
#include "util/poly2d/PolygonBooleanOps.h"

#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_set_2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using util::PolygonBooleanOps;
using Set = PolygonBooleanOps::PolygonSet;
using Point = PolygonBooleanOps::Point;
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using CgalPolygon = CGAL::Polygon_2<Kernel>;
using CgalPolygonWithHoles = CGAL::Polygon_with_holes_2<Kernel>;
using CgalSet = CGAL::Polygon_set_2<Kernel>;

// A star-shaped ring around a centre: 8 to 19 corners at jittered angles (no gap reaches 81
// degrees) and radii of 0.6 to 1 times r, so the ring keeps a distance of more than 0.45 r from
// the centre.
PolygonBooleanOps::Ring starRing(std::mt19937& rng, double cx, double cy, double r) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 8 + static_cast<int>(rng() % 12);
    PolygonBooleanOps::Ring ring;
    for (int i = 0; i < n; ++i) {
        // Corner i lies between i and i + 0.8 steps, so the angles strictly increase and the ring
        // cannot cross itself. With 8 corners a step is 45 degrees and the widest gap stays below
        // 1.8 * 45 = 81. An edge between two corners at 0.6 r that far apart passes the centre at
        // 0.6 * cos(40.5 degrees) = 0.456 r, which leaves room for the holes.
        const double a = (i + 0.8 * unit(rng)) * 2.0 * M_PI / n;
        const double radius = r * (0.6 + 0.4 * unit(rng));
        ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return ring;
}

Set randomPolygon(std::mt19937& rng) {
    std::uniform_real_distribution<double> coordinate(-8000.0, 8000.0), radius(5000.0, 20000.0);
    const double cx = coordinate(rng), cy = coordinate(rng), r = radius(rng);
    std::vector<PolygonBooleanOps::Ring> holes;
    // Up to two disjoint square holes, all within 0.36 r of the centre.
    const int holeCount = static_cast<int>(rng() % 3);
    for (int h = 0; h < holeCount; ++h) {
        // For r = 10000 the first hole spans x from -2500 to -1500 and the second from 500 to 1500
        // relative to the centre, both with y from -500 to 500, so they never touch.
        const double side = r * 0.1, x = cx + (h == 0 ? -0.25 : 0.05) * r, y = cy - 0.05 * r;
        // Listed clockwise, opposite to the outer ring.
        holes.push_back({{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}});
    }
    return *PolygonBooleanOps::toPolygonSet(starRing(rng, cx, cy, r), &holes);
}

// Rings in a PolygonSet repeat their first point at the end, while CGAL wants each vertex once, so
// the loop stops before the last point.
CgalPolygon cgalRing(const std::vector<Point>& ring, bool counterClockwise) {
    CgalPolygon p;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        p.push_back(Kernel::Point_2(ring[i].x(), ring[i].y()));
    // CGAL requires counterclockwise outer boundaries and clockwise holes; turning the ring here
    // makes the winding of the source irrelevant.
    if (p.is_counterclockwise_oriented() != counterClockwise)
        p.reverse_orientation();
    return p;
}

CgalSet toCgal(const Set& set) {
    CgalSet result;
    for (const auto& polygon : set) {
        std::vector<CgalPolygon> holes;
        for (auto h = polygon.begin_holes(); h != polygon.end_holes(); ++h)
            holes.push_back(cgalRing(std::vector<Point>(h->begin(), h->end()), false));
        result.join(CgalPolygonWithHoles(cgalRing(std::vector<Point>(polygon.begin(), polygon.end()), true),
                                         holes.begin(), holes.end()));
    }
    return result;
}

// The measures on which both results are compared. They do not depend on the start corner, the
// winding or the order of the polygons.
struct Summary {
    double area = 0.0;
    std::size_t outers = 0;
    std::size_t holes = 0;
};

Summary summarize(const Set& set) {
    Summary s;
    // Shoelace sum, which needs the closing point to be present. A closed square of side 2 at the
    // origin gives 0 + 4 + 4 + 0 = 8, halved to 4. The absolute value drops the winding, so holes
    // come out positive and are subtracted below.
    auto ringArea = [](auto begin, auto end) {
        const std::vector<Point> ring(begin, end);
        double a = 0.0;
        for (std::size_t i = 0; i + 1 < ring.size(); ++i)
            a +=
                static_cast<double>(ring[i].x()) * ring[i + 1].y() - static_cast<double>(ring[i + 1].x()) * ring[i].y();
        return std::fabs(a) / 2.0;
    };
    for (const auto& p : set) {
        ++s.outers;
        s.area += ringArea(p.begin(), p.end());
        for (auto h = p.begin_holes(); h != p.end_holes(); ++h) {
            ++s.holes;
            s.area -= ringArea(h->begin(), h->end());
        }
    }
    return s;
}

Summary summarize(const CgalSet& set) {
    std::vector<CgalPolygonWithHoles> polygons;
    set.polygons_with_holes(std::back_inserter(polygons));
    Summary s;
    for (const auto& p : polygons) {
        ++s.outers;
        // CGAL's area is signed by orientation, and clockwise holes are negative, hence the
        // absolute values here and below.
        s.area += std::fabs(CGAL::to_double(p.outer_boundary().area()));
        for (auto h = p.holes_begin(); h != p.holes_end(); ++h) {
            ++s.holes;
            s.area -= std::fabs(CGAL::to_double(h->area()));
        }
    }
    return s;
}

TEST(PolygonBooleanOpsCGAL, RandomPolygonsWithHolesMatchCGAL) {
    // The fixed seed repeats the same run, but one draw more or less in the generators changes
    // each polygon after it.
    std::mt19937 rng(4242);
    int nonEmpty = 0, withHoles = 0;
    for (int round = 0; round < 60; ++round) {
        const Set a = randomPolygon(rng), b = randomPolygon(rng);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        // 0 is union, 1 intersection and 2 difference, a minus b; the branches below must agree
        // with the codes that apply() takes.
        for (int op = 0; op < 3; ++op) {
            SCOPED_TRACE(testing::Message() << "round " << round << " op " << op);
            const Summary ours = summarize(PolygonBooleanOps::apply(a, b, op, PolygonBooleanOps::DEFAULT_AMPLITUDE));
            // Converted anew for each operation, because the CGAL calls change the set in place.
            CgalSet expected = toCgal(a);
            if (op == 0)
                expected.join(toCgal(b));
            else if (op == 1)
                expected.intersection(toCgal(b));
            else
                expected.difference(toCgal(b));
            const Summary theirs = summarize(expected);
            EXPECT_EQ(ours.outers, theirs.outers);
            EXPECT_EQ(ours.holes, theirs.holes);
            // Relative tolerance: an area of 1e8 may differ by 100. The floor of 1.0 keeps it at
            // 1e-6 when the expected result is empty.
            EXPECT_NEAR(ours.area, theirs.area, 1e-6 * std::max(theirs.area, 1.0));
            nonEmpty += theirs.outers > 0 ? 1 : 0;
            withHoles += theirs.holes > 0 ? 1 : 0;
        }
    }
    // Guards against a run that compares mostly empty results. Of the 180 comparisons the 60
    // unions are never empty, so passing 100 also takes intersections or differences that leave
    // something.
    EXPECT_GT(nonEmpty, 100);
    EXPECT_GT(withHoles, 30);
}

} // namespace
