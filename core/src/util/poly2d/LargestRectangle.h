#pragma once

// The largest axis-parallel rectangle inside a counter-clockwise convex ring.
//
// Key:
//   chains   the ring between its extreme vertices L (least x), B (least y), R (greatest x) and
//            T (greatest y), each the first index attaining it: LB, BR, RT, TL in ring order
//   t        arc-length parameter along a chain: 0 its first vertex, 1 its last
//   roles    rectangle corners BL, BR, TR, TL (lower-left, lower-right, upper-right, upper-left)
//   area2    doubled signed area (Polygon2d::getSignedArea); candidates compare by it

#include "util/poly2d/Polygon2d.h"

#include <array>
#include <vector>

namespace util {

struct LineSegment2d {
    Vector2<float> start, end;
    float slope = 0.f; // dy / dx; +-FLT_MAX for a vertical segment
    float intercept = 0.f;
    float length = 0.f;

    LineSegment2d() = default;
    LineSegment2d(const Vector2<float>& start, const Vector2<float>& end);
    // The crossing with the line through q of slope k, or the segment's nearer end point when
    // the crossing lies farther than the segment's length from either end.
    Vector2<float> intersectClamped(const Vector2<float>& q, float k) const;
};

struct MonotoneChain {
    LineSegment2d before; // enters the first vertex
    LineSegment2d after;  // leaves the last vertex
    std::vector<LineSegment2d> edges;
    float length = 0.f;

    void addEdge(const Vector2<float>& a, const Vector2<float>& b);
    const Vector2<float>& firstVertex() const { return before.end; }
    const Vector2<float>& lastVertex() const { return after.start; }
    // The edges' start points, then the last vertex.
    std::vector<Vector2<float>> vertices() const;
    Vector2<float> pointAt(float t) const;
    // The parameter where the chain reaches the coordinate: -1 before its first vertex, 2 beyond
    // its last, 1 when no edge reaches it, 0 without edges. An edge flat in the coordinate gives
    // the parameter of its start.
    float parameterAtX(float x) const;
    float parameterAtY(float y) const;
    float parameterAt(int axis, float value) const;
};

using MonotoneChains = std::array<MonotoneChain, 4>; // LB, BR, RT, TL

// Mode false searches P as it is; true first moves it into general position, replacing the
// caller's ring. Four (0, 0) points when no rectangle is found; else the corners from the lower
// left, counter-clockwise.
Polygon2d findLargestRectangleInConvexPolygon(Polygon2dPtr& polygon, bool perturb);

MonotoneChains splitIntoMonotoneChains(const Polygon2d& polygon);
void offerRectangle(double& bestArea2, Polygon2d& result, const Vector2<float>& bl, const Vector2<float>& br,
                    const Vector2<float>& tr, const Vector2<float>& tl);
// Diagonal 0: lower-left corner on a, upper-right on b; 1: lower-right on a, upper-left on b.
void findTwoCornerRectangles(const Polygon2d& polygon, Polygon2d& result, int diagonal, const MonotoneChain& a,
                             const MonotoneChain& b);
// Case k touches chains a, b and c with the corner roles k, k + 1 and k + 2 (mod 4).
void findThreeCornerRectangles(const Polygon2d& polygon, Polygon2d& result, int caseNumber, const MonotoneChain& a,
                               const MonotoneChain& b, const MonotoneChain& c);
// Rotation (added to `angle`, degrees) and jitter until no two points share a coordinate and no
// edges are parallel; false, with polygon and angle as they were, after ten rounds.
bool perturbToGeneralPosition(Polygon2dPtr& polygon, float& angle);

} // namespace util
