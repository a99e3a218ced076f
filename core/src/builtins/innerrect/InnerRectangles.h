#pragma once

// The per-face worker of innerRect and innerRectangle: each face laid into a plane, its largest
// axis-parallel rectangle found at the candidate angles, and the rectangle (and what the face
// keeps around it) handed back in the scope frame.

#include "util/math/Vector.h"
#include "util/mesh/Mesh.h"
#include "util/poly2d/Polygon2d.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Processor;

namespace innerrect {

// Convex pieces of the face with the convex-polygon search, or the whole face with its holes.
enum class Algorithm { CONVEX_PIECES, WHOLE_FACE };
enum Alignment : std::int32_t { SCOPE = 0, EDGE = 1 };
// Frame of the plane: the face normal, or the scope axis that dominates it.
enum class FrameAxis { FACE_NORMAL, DOMINANT_SCOPE_AXIS };

using MeshList = std::vector<std::unique_ptr<util::Mesh>>;
// (angle in radians, edge length)
using Angles = std::vector<std::pair<double, double>>;

struct Output {
    MeshList* list = nullptr;
    bool merge = true;
};

// Over the current shape's faces; false when some face got no rectangle or its convex split failed.
bool computeInnerRectangles(Processor& p, Algorithm algorithm, std::int32_t alignment, FrameAxis frameAxis,
                            Output rectangles, Output remainders);

std::vector<util::Polygon2d>
findLargestInnerRectangles(const std::vector<std::shared_ptr<util::Polygon2DUtils::Polygon2dWithHoles>>& polygons,
                           const Angles& angles, Algorithm algorithm, std::int32_t alignment);

// The edge directions of the ring folded into a quarter turn; directions within 0.1 degrees of
// one another share one entry, which keeps the longer edge's angle.
void collectEdgeDirections(const util::Polygon2d& ring, Angles& angles, double minimumLength);

// Turns the point order so that the first edge is the one nearest to the edge a-b.
void rotateStartToEdge(util::Polygon2d& rectangle, const util::Vector2<float>& a, const util::Vector2<float>& b);

} // namespace innerrect
