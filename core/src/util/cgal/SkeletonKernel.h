#pragma once

// The CGAL side of the skeleton operations: kernel, rings, the skeleton type and checked creation.
// CGAL's preconditions vanish in release builds, so every creation checks its rings first (three
// points or more, all finite) and turns a CGAL failure into a null skeleton. A polygon past the
// engine's work bound throws SkeletonTooDenseRT before the engine runs.

#include "util/mesh/Mesh.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Straight_skeleton_2.h>
#include <boost/shared_ptr.hpp>

#include <optional>
#include <vector>

namespace cgal {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Ring = CGAL::Polygon_2<Kernel>;
using Skeleton = CGAL::Straight_skeleton_2<Kernel>;
using SkeletonPtr = boost::shared_ptr<Skeleton>;
using Halfedge = Skeleton::Halfedge_const_handle;
using SkeletonVertex = Skeleton::Vertex_const_handle;

// The corners of one face as (x, y) points appended to `out`, last to first when reversed; the
// mean z of its corners (single-precision sum times 1/count).
void faceToPoints(const util::Mesh& mesh, std::size_t face, bool reversed, std::vector<Point>& out, float& meanZ);

// A vertex the wavefront never reaches: infinite, or at or beyond the single-precision maximum.
bool atInfiniteTime(const SkeletonVertex& v);

// Three points or more, all finite, and simple.
bool isUsableRing(const std::vector<Point>& ring);

SkeletonPtr interiorSkeleton(const std::vector<Point>& outer, const std::vector<Ring>& holes = {});
SkeletonPtr exteriorSkeleton(double maxOffset, const std::vector<Point>& ring);
SkeletonPtr partialInteriorSkeleton(double maxTime, const std::vector<Point>& ring);

// Every skeleton vertex near the ring's box, and every contour vertex's bisector halving its corner.
bool checkSkeletonBounds(const std::vector<Point>& ring, const SkeletonPtr& skeleton);
// Every skeleton vertex within the frame that an exterior skeleton at this distance adds.
bool checkExteriorSkeletonBounds(const std::vector<Point>& ring, const SkeletonPtr& skeleton, double distance);

} // namespace cgal
