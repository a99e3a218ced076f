#pragma once

// Convex decomposition of planar polygons by cuts along the edge extensions at reflex vertices.
//
// Key:
//   ring         -1 the outer ring, k >= 0 hole k
//   reflex       a vertex where the ring turns clockwise (Polygon2d::isReflexVertex); outer rings
//                run counter-clockwise and holes clockwise, so the region is left of every edge
//   extension    the ray along an edge through its reflex end vertex: incoming (from the previous
//                vertex) or outgoing (from the next vertex)
//   bridge       a cut from the outer ring to a hole, merging the hole into the outer ring

#include "util/poly2d/Polygon2d.h"

#include <memory>
#include <vector>

namespace util {

using Polygon2dWithHolesPtr = std::shared_ptr<Polygon2DUtils::Polygon2dWithHoles>;

// Near-degenerate input could otherwise be cut pass after pass without end.
constexpr int CONVEX_SPLIT_PASS_LIMIT = 500;

// The angle at v between the directions to p and to q, in degrees.
float angleAtVertex(const Vector2<float>& p, const Vector2<float>& v, const Vector2<float>& q);

// Pieces of the polygon (never changed) without reflex vertices, except where only cuts longer
// than maxCutLength would help. A piece needing no cut is the work list's own object (the input
// itself when nothing is cut) and pieces share the input's hole rings. After the pass limit the
// pieces still waiting are output as they stand. True when some piece was produced.
bool splitToConvexPolys(const Polygon2dWithHolesPtr& polygon, float maxCutLength,
                        std::vector<Polygon2dWithHolesPtr>& pieces);

// Convex pieces of one counter-clockwise ring without holes, appended to out: the shortest cut
// per polygon and pass, cuts of squared length below the squared limit only. False when an
// extension reaches no edge or a cut leaves fewer than three points; throws std::runtime_error
// "splitToConvexPolygons() failed." on the pass after the pass limit.
bool splitToConvexPolygons(const std::vector<Vector2<float>>& points, std::vector<Polygon2dPtr>& out,
                           double maxCutLength);

} // namespace util
