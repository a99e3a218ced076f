// Planar rings: rotation, area, centroid, containment, simplification, longest edge.
#include "util/poly2d/Polygon2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using util::Polygon2d;
using P = util::Vector2<float>;

// Counterclockwise, starting at the origin, with side s.
Polygon2d square(float s = 1.f) {
    return Polygon2d({{0, 0}, {s, 0}, {s, s}, {0, s}});
}

TEST(Polygons, Rotation) {
    Polygon2d odd({{0.1f, 0.7f}, {3.3f, -1.9f}, {2.f, 5.f}});
    const Polygon2d before = odd;
    odd.rotate(0.0);
    // Compared exactly, not within a tolerance: a turn by zero may not disturb even the last bit
    // of the coordinates.
    EXPECT_EQ(odd.points, before.points);
    Polygon2d s = square();
    s.rotate(90.0);
    EXPECT_NEAR(s.points[1].x, 0.f, 1e-6);
    // Angles are in degrees and turn counterclockwise: (1, 0) goes to (0, 1).
    EXPECT_NEAR(s.points[1].y, 1.f, 1e-6);
    s.rotate(-90.0);
    EXPECT_NEAR(s.points[2].x, 1.f, 1e-6);
    EXPECT_NEAR(s.points[2].y, 1.f, 1e-6);
}

TEST(Polygons, AreaCentroidAndLongestEdge) {
    Polygon2d ccw = square();
    Polygon2d cw({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // The unit square gives 2, because the value is twice the enclosed area; the sign is positive
    // for counterclockwise rings and negative for clockwise ones.
    EXPECT_DOUBLE_EQ(ccw.getSignedArea(), 2.0);
    EXPECT_DOUBLE_EQ(cw.getSignedArea(), -2.0);
    EXPECT_DOUBLE_EQ(Polygon2d({{0, 0}, {1, 1}}).getSignedArea(), 0.0);
    // The same square in both directions: the sign of the area must not reach the centroid.
    for (const Polygon2d& p : {square(2), Polygon2d({{0, 0}, {0, 2}, {2, 2}, {2, 0}})}) {
        EXPECT_EQ(p.getCentroid(), P(1, 1));
    }
    // Fewer than three points give the origin, not their mean (4, 4).
    EXPECT_EQ(Polygon2d({{3, 3}, {5, 5}}).getCentroid(), P(0, 0));
    // Collinear points enclose no area: their mean, not a division by zero.
    EXPECT_EQ(Polygon2d({{0, 0}, {1, 1}, {2, 2}, {5, 5}}).getCentroid(), P(2, 2));
    // The longest edge is the closing one, from (3, 4) back to (0, 0), so the ring counts as
    // closed.
    EXPECT_DOUBLE_EQ(Polygon2d({{0, 0}, {3, 0}, {3, 4}}).getLongestEdgeLength(), 5.0);
    EXPECT_DOUBLE_EQ(Polygon2d().getLongestEdgeLength(), 0.0);
}

TEST(Polygons, HalfOpenContainment) {
    const Polygon2d s = square(2);
    EXPECT_TRUE(s.contains({1, 1}));
    EXPECT_FALSE(s.contains({3, 1}));
    EXPECT_FALSE(Polygon2d().contains({0, 0}));
    // The top edge belongs to the inside (y up to the upper end), the bottom edge does not.
    EXPECT_TRUE(s.contains({1, 2}));
    EXPECT_FALSE(s.contains({1, 0}));
}

TEST(Polygons, Simplifications) {
    struct Case {
        const char* name;
        Polygon2d polygon;
        bool byAngle;
        // Radians when byAngle is set, otherwise a tolerance for the distance test.
        double tolerance;
        std::size_t remaining;
    };
    const Polygon2d midpoint({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Polygon2d offLine({{0, 0}, {1, 0.01f}, {2, 0}, {2, 2}, {0, 2}});
    // All three points are collinear, yet even huge tolerances must leave three points standing.
    const Polygon2d triangle({{0, 0}, {1, 0}, {2, 0}});
    const Polygon2d repeated({{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}});
    const Case cases[] = {
        {"midpoint by 2 degrees", midpoint, true, 0.03490658503988659, 4},
        {"midpoint by 2.5e-5", midpoint, false, 2.5e-5, 4},
        {"0.01 off the line by 2.5e-5", offLine, false, 2.5e-5, 5},
        {"triangle by angle", triangle, true, 4.0, 3},
        {"triangle by distance", triangle, false, 100.0, 3},
        {"negative angle", midpoint, true, -1.0, 5},
        {"negative distance", midpoint, false, -1.0, 5},
        {"repeated point by angle", repeated, true, 0.0, 4},
    };
    // A negative tolerance removes nothing, not even an exactly straight corner, whose deviation
    // is 0. A repeated point goes even at tolerance 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Simplifying edits the ring in place, so each case works on a copy.
        Polygon2d p = c.polygon;
        if (c.byAngle)
            p.simplifyByAngle(c.tolerance);
        else
            p.simplifyByDistance(c.tolerance);
        EXPECT_EQ(p.points.size(), c.remaining);
    }
}

} // namespace
