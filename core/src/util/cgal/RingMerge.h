#pragma once

// Dense rings before the skeleton: corners that lie on the line of their neighbours, or on a
// neighbour, within the rounding of single-precision input are merged away, so the engine works on
// the ring's true corners; and the work the engine may do on a polygon is bounded.

#include "util/cgal/SkeletonKernel.h"

#include <cstdint>
#include <vector>

namespace cgal {

struct MergedRing {
    std::vector<Point> points;
    // Input index of each kept corner, ascending from the first kept one (cyclic).
    std::vector<std::size_t> source;
    bool merged(std::size_t inputSize) const { return points.size() < inputSize; }
};

// The ring without its straight and doubled corners; the input itself when fewer than three would
// remain.
MergedRing mergeStraightCorners(const std::vector<Point>& ring);

// The split events the engine weighs: corners that may start one (`reflexOfOutside` counts the
// convex ones, as the exterior skeleton sees them) times every corner, summed over the rings.
std::uint64_t skeletonWork(const std::vector<Point>& outer, const std::vector<std::vector<Point>>& holes,
                           bool reflexOfOutside);
// Throws SkeletonTooDenseRT past MAX_SKELETON_WORK.
void checkSkeletonWork(std::uint64_t work);

// Face k of `faces` belongs to edge k of `merged`; each is cut at the perpendiculars through the
// input corners merged into its edge, so every input edge gets its own face, face i the one of input
// edge i. New points on an edge of a ring in `rings` are inserted there.
// False, leaving everything unchanged, when the faces do not match the merged edges.
bool splitMergedEdgeFaces(const std::vector<Point>& input, const MergedRing& merged, util::Mesh::VertexList& vertices,
                          util::Mesh::PolygonList& faces, util::Mesh::PolygonList& rings);

} // namespace cgal
