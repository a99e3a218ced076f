#pragma once

#include "util/math/AABB.h"
#include "util/mesh/BBoxOctree.h"
#include "util/mesh/Mesh.h"

#include <cstdint>
#include <utility>

namespace util {

// Box octree of the hole check: one entry per polygon edge, keyed by its two vertex indices.
using EdgeBoxOctree = BBoxOctree<std::pair<std::uint32_t, std::uint32_t>, float>;

// Margin by which projected boxes are widened on every side.
inline constexpr float PROJECTED_BOX_MARGIN = 8e-4f;

// Extends the box by the polygon's corners with their coordinate on the dropped axis (0, 1, 2)
// set to 0, then widens it by the margin; the box is not reset first.
void extendProjectedPolygonBox(AABB<float>& box, const Mesh::VertexList& vertices, const Mesh::Polygon& polygon,
                               int droppedAxis);

// Inserts one entry per edge of the polygon, in corner order (the closing edge last): the
// projected, widened box of its two corners and the pair (start vertex, end vertex).
void addProjectedPolygonEdges(EdgeBoxOctree& octree, const Mesh::VertexList& vertices, const Mesh::Polygon& polygon,
                              int droppedAxis);

} // namespace util
