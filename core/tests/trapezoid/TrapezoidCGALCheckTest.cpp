// Random polygons with holes from CGAL: every vertex's chords must reach the boundary point that
// CGAL's exact intersections put nearest above and below it, exactly where that segment is
// interior.
#include "TrapezoidTestSupport.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/random_polygon_2.h>

#include <limits>
#include <optional>
#include <random>

namespace {

using namespace trapezoidtest;
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_2;
using Polygon = CGAL::Polygon_2<K>;

// Draws integer points and rejects repeats. The box must hold at least count grid points or the
// loop never ends; the smallest box used here, 0 to 20, has 441. Integer coordinates also pass
// unchanged through float and the four-decimal truncation, so both sides of the check see the same
// polygon.
std::vector<Point> distinctPoints(std::mt19937& random, int count, int lo, int hi) {
    std::uniform_int_distribution<int> coordinate(lo, hi);
    std::vector<Point> points;
    while (static_cast<int>(points.size()) < count) {
        const Point p(coordinate(random), coordinate(random));
        if (std::find(points.begin(), points.end(), p) == points.end())
            points.push_back(p);
    }
    return points;
}

// CGAL links the points into a simple polygon whose direction is not known beforehand, so it is
// measured and turned when needed: build accepts outer rings counter-clockwise and holes
// clockwise.
Polygon randomPolygon(std::mt19937& random, int count, int lo, int hi, CGAL::Orientation orientation) {
    const auto points = distinctPoints(random, count, lo, hi);
    Polygon polygon;
    CGAL::random_polygon_2(points.size(), std::back_inserter(polygon), points.begin());
    if (polygon.orientation() != orientation)
        polygon.reverse_orientation();
    return polygon;
}

// Segments are closed, so a mere touch counts as meeting. Containment without contact returns
// false, which is why the caller adds point-in-polygon tests.
bool edgesMeet(const Polygon& a, const Polygon& b) {
    for (auto e = a.edges_begin(); e != a.edges_end(); ++e)
        for (auto f = b.edges_begin(); f != b.edges_end(); ++f)
            if (CGAL::do_intersect(*e, *f))
                return true;
    return false;
}

// Strict on both sides: a point on the outer ring or on a hole's edge is not inside.
bool inside(const Polygon& outer, const std::vector<Polygon>& holes, const Point& p) {
    if (outer.bounded_side(p) != CGAL::ON_BOUNDED_SIDE)
        return false;
    for (const auto& h : holes)
        if (h.bounded_side(p) != CGAL::ON_UNBOUNDED_SIDE)
            return false;
    return true;
}

// The nearest boundary point strictly above (up) or below v on its vertical line.
std::optional<double> nearestBoundary(const Polygon& outer, const std::vector<Polygon>& holes, const Point& v,
                                      bool up) {
    const K::Line_2 line(v, Point(v.x(), v.y() + 1));
    std::optional<double> best;
    const auto consider = [&](double y) {
        // The strict comparison with v.y() drops v itself, which the line hits through the two
        // edges ending there. Among the rest, the lowest hit above or the highest hit below wins.
        if ((up ? y > v.y() : y < v.y()) && (!best || (up ? y < *best : y > *best)))
            best = y;
    };
    const auto scan = [&](const Polygon& ring) {
        for (auto e = ring.edges_begin(); e != ring.edges_end(); ++e) {
            const auto hit = CGAL::intersection(*e, line);
            if (!hit)
                continue;
            // A vertical edge on the line meets it in a whole segment, so both of its ends are
            // candidates. If v is one end, the other end may become the nearest point; the
            // midpoint then lies on the boundary and no chord is expected.
            if (const Point* p = boost::get<Point>(&*hit))
                consider(p->y());
            else if (const K::Segment_2* s = boost::get<K::Segment_2>(&*hit)) {
                consider(s->source().y());
                consider(s->target().y());
            }
        }
    };
    scan(outer);
    for (const auto& h : holes)
        scan(h);
    return best;
}

Points toPoints(const Polygon& polygon) {
    Points points;
    for (const auto& p : polygon.vertices())
        points.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
    return points;
}

TEST(TrapezoidCGALCheck, ChordsReachTheNearestBoundaryWhereInterior) {
    // The fixed seed makes a failing round repeatable with the same standard library and CGAL.
    std::mt19937 random(35);
    int checkedChords = 0;
    for (int round = 0; round < 40; ++round) {
        const Polygon outer = randomPolygon(random, 12 + round % 10, 0, 200, CGAL::COUNTERCLOCKWISE);
        std::vector<Polygon> holes;
        // Up to 30 tries for at most two holes. A round in which fewer fit is still tested.
        for (int attempt = 0; attempt < 30 && holes.size() < 2; ++attempt) {
            std::uniform_int_distribution<int> corner(0, 180);
            const int x = corner(random), y = corner(random);
            // A hole has 4 to 6 corners in a 20 by 20 box, shifted by at most 180, so it stays
            // within the outer polygon's 0 to 200 range.
            const Polygon hole = randomPolygon(random, 4 + attempt % 3, 0, 20, CGAL::CLOCKWISE);
            Polygon placed;
            for (const auto& p : hole.vertices())
                placed.push_back(Point(p.x() + x, p.y() + y));
            // One corner inside and no edges meeting puts the whole hole inside.
            bool fits = outer.bounded_side(placed[0]) == CGAL::ON_BOUNDED_SIDE && !edgesMeet(outer, placed);
            // Two holes are compared in both directions, because either could enclose the other
            // without their edges meeting.
            for (const auto& h : holes)
                fits = fits && !edgesMeet(h, placed) && h.bounded_side(placed[0]) == CGAL::ON_UNBOUNDED_SIDE &&
                       placed.bounded_side(h[0]) == CGAL::ON_UNBOUNDED_SIDE;
            if (fits)
                holes.push_back(placed);
        }
        std::vector<Points> holePoints;
        for (const auto& h : holes)
            holePoints.push_back(toPoints(h));

        Trapezoidalization t;
        ASSERT_TRUE(t.build(polygon(toPoints(outer), holePoints))) << round;
        // Taken before the sweep, which appends its Steiner vertices behind the input ones. The
        // loop below then checks input vertices alone.
        const std::size_t originals = t.vertices.size();
        t.trapezoidalize(true, true);
        for (std::size_t i = 0; i < originals; ++i) {
            const auto& v = t.vertices[i];
            const Point p(v.x, v.y);
            for (const bool up : {true, false}) {
                const auto end = nearestBoundary(outer, holes, p, up);
                // No boundary lies between v and the nearest hit, so the midpoint decides for the
                // whole open segment. For v at y = 2 and a hit at y = 8 the test point is y = 5.
                const bool interior = end && inside(outer, holes, Point(v.x, (v.y + *end) / 2));
                const bool linked = up ? v.hasAbove : v.hasBelow;
                EXPECT_EQ(linked, interior) << "round " << round << " vertex " << i << (up ? " up" : " down");
                if (!linked || !interior)
                    continue;
                const auto& other = t.vertices[up ? v.above : v.below];
                EXPECT_EQ(other.x, v.x);
                // The kernel's predicates are exact, but its constructed intersection points are
                // rounded, hence a tolerance for y. The x needs none, as a chord end must copy the
                // x of its vertex.
                EXPECT_NEAR(other.y, *end, 1e-9);
                ++checkedChords;
            }
        }
    }
    // Guards against a pass in which hardly any chord was compared.
    EXPECT_GT(checkedChords, 200);
}

} // namespace
