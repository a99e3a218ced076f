#pragma once

#include "util/math/Vector.h"

#include <cstdint>
#include <vector>

namespace util::poly2d {

// A closed ring given as point numbers into a position array; the last corner joins the first.
struct IndexedRing {
    const std::uint32_t* corners;
    std::size_t count;
    const std::vector<Vector2<double>>& positions;

    const Vector2<double>& at(std::size_t i) const { return positions[corners[i]]; }
};

// A point strictly inside the ring (orientation 1: counter-clockwise, else clockwise): the
// centroid of a triangle, or of the first convex corner's triangle, or the midpoint from that
// corner to the corner inside its triangle nearest to it. False (x, y untouched) when the ring
// has fewer than three corners or no convex corner.
bool ringInteriorPoint(const IndexedRing& ring, int orientation, double& x, double& y);
// Even-odd containment; points on the boundary may fall either way.
bool pointInIndexedRing(const Vector2<double>& point, const IndexedRing& ring);
// a (1 - t) + b t per coordinate, kept inside the box of a and b; equal coordinates stay exact.
Vector2<double> interpolateClamped(const Vector2<double>& a, const Vector2<double>& b, double t);
// The same per-component rule for a value of any precision, computed in double.
double interpolateClampedComponent(double p, double q, double t);

} // namespace util::poly2d
