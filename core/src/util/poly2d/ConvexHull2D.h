#pragma once

#include "util/math/Vector.h"

#include <vector>

namespace util {

// Convex hull of plane points by monotone chains (points sorted by x, then y; a point is dropped
// while the turn it makes is not strictly convex). Returns the hull's points in order, lower
// chain then upper chain; `marked` gets one flag per input point, set for the hull's points.
// Fewer than four points are all marked and returned as given.
std::vector<Vector2<double>> convexHull2D(const std::vector<Vector2<double>>& points, std::vector<bool>& marked);

// The direction of the longer side of the minimum-area rectangle around a hull: for each hull
// edge longer than 1e-25 the extents of all points along the edge (u) and across it (v); an edge
// must beat the best area by a relative 1e-5 to win. v when its extent is the larger by a
// relative 1e-5, else u; (1, 0) without any such edge.
Vector2<double> minAreaRectangleDirection(const std::vector<Vector2<double>>& hull);

} // namespace util
