#pragma once

#include "util/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace util {

// Merges the points from `first` on that lie within `tolerance` of an earlier point. For point
// i >= first, indexMap[i - first] is its new index: the index of the earlier point that absorbs
// it (points below `first` keep theirs) or the next new index, counted from `first`.
// survivors[k - first] is the old index of the point that gets new index k. Returns the number
// of points merged away. Large inputs are searched with a point octree (see the .cpp).
std::size_t mergeClosePoints(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& indexMap,
                             std::vector<std::uint32_t>& survivors, float tolerance, std::size_t first);

// The scan and the octree search choose the same way for vertex merging and point merging.
bool useOctreeForMerging(std::size_t pointsInRange, std::size_t incomingPoints);

// Depth of the point octree for merging m points: the octree depth for m, clamped to 3..8.
int mergeOctreeDepth(std::size_t m);

// "Merge failed : Vertex (x, y, z) not found in octree."
std::string mergeNotFoundMessage(const Vector3<float>& p);

} // namespace util
