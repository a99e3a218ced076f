#pragma once

#include "util/math/Vector.h"

struct RandomGenerator;

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace util {

// One closed ring of float points (the last joins the first, which is never repeated), shared
// through shared pointers and copied before it is changed. Areas, centroids, rotations and
// simplifications compute in double from the float points. Counterclockwise rings have a positive
// signed area.
class Polygon2d {
public:
    Polygon2d() = default;
    explicit Polygon2d(std::vector<Vector2<float>> points) : points(std::move(points)) {}

    // Counterclockwise about the origin; 0 leaves every point bit-identical.
    void rotate(double degrees);
    // Twice the signed area (the shoelace sum, not halved); 0 for fewer than three points.
    double getSignedArea() const;
    // The centroid of the enclosed area; (0, 0) for fewer than three points, the mean of the
    // points for a ring that encloses none.
    Vector2<float> getCentroid() const;
    // Even-odd rule: an edge counts when y lies in its half-open range (min, max] and x lies
    // beyond the edge at that height.
    bool contains(const Vector2<float>& p) const;
    // Single-pass removals that never reduce a triangle; negative tolerances change nothing.
    // By angle: corners within the tolerance (radians) of straight and repeated points.
    void simplifyByAngle(double toleranceRadians);
    // By distance: corners whose squared offset from the line through their neighbours is at most
    // the tolerance.
    void simplifyByDistance(double squaredTolerance);
    double getLongestEdgeLength() const;

    // Casts of the convex decomposition (Polygon2dCasts.cpp). A hit is "near" when it misses an
    // edge's end by less than 8e-4 along the edge; a proper hit wins over a nearer near hit only
    // within 1.6e-3 of it on a neighbouring edge, so a ray through a corner lands on one edge.
    // A strictly clockwise turn at vertex i; never on rings of fewer than four points.
    bool isReflexVertex(std::size_t i) const;
    // The nearest hit strictly beyond vertex a of the ray from vertex b through a, on an edge not
    // ending at a or b; edge -1 for none. With sideTest an edge counts only when b lies at least
    // 8e-4 on its left.
    void castEdgeExtension(std::size_t a, std::size_t b, Vector2<float>& hit, std::int32_t& edge, bool sideTest) const;
    // The nearest hit of the ray from `from` along the unit direction on an edge that has `from`
    // at least 8e-4 on its left; edge -1 for none.
    void castRay(const Vector2<float>& from, const Vector2<float>& direction, Vector2<float>& hit,
                 std::int32_t& edge) const;

    // General position and corner tests of the inscribed rectangle (LargestRectangle.cpp).
    // Accepts p when inside; else moves it by `fraction` towards the mean of the points and
    // accepts (and keeps) the moved point when that is inside.
    bool containsOrNudge(Vector2<float>& p, float fraction) const;
    // No two points within 0.001 in x or in y.
    bool hasDistinctCoordinates() const;
    // No two edges within 0.1 degrees of parallel.
    bool hasNoParallelEdges() const;
    // Every corner within 0.1 degrees of a right angle.
    bool hasOnlyRightAngles() const;
    // Moves every point towards the mean by up to `amplitude` times the bounding box size.
    void jitter(RandomGenerator& random, float amplitude);

    std::vector<Vector2<float>> points;
};

using Polygon2dPtr = std::shared_ptr<Polygon2d>;

namespace Polygon2DUtils {

// An outer ring with its holes in the order the face lists them.
struct Polygon2dWithHoles {
    Polygon2dPtr outer;
    std::vector<Polygon2dPtr> holes;
};

} // namespace Polygon2DUtils

} // namespace util
