#pragma once

#include "util/math/Vector.h"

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
