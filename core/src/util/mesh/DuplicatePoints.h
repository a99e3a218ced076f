#pragma once

#include "util/math/Vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {

class PointGrid;
class PointOctree;
struct PointOctreeEntry;

// The merge searches' neighbours of a point: the points from firstIndex on within tolerance,
// found in a point grid, or in a point octree where the grid cannot answer exactly.
class MergeNeighbours {
public:
    MergeNeighbours(const std::vector<Vector3<float>>& points, std::size_t firstIndex, float tolerance);
    ~MergeNeighbours();
    MergeNeighbours(const MergeNeighbours&) = delete;
    MergeNeighbours& operator=(const MergeNeighbours&) = delete;

    // The indices of the points within tolerance of point i (i from firstIndex on), ascending;
    // throws as findMergeNeighbours does when i does not find itself.
    void of(std::size_t i, std::vector<std::uint32_t>& found);

private:
    const std::vector<Vector3<float>>& points;
    float tolerance;
    std::unique_ptr<PointGrid> grid;
    std::unique_ptr<PointOctree> octree;
    std::vector<PointOctreeEntry> entries;
};

// Finds the points from `start` on that lie within `tolerance` of an earlier point. For point
// i >= start, map[i - start] is its new index: the index of the earlier point that absorbs it
// (points below `start` keep theirs) or the next new index, counted from `start`.
// representatives[k - start] is the old index of the point that gets new index k. Both outputs
// hold count - start entries (representatives past the new count are 0). Returns the number of
// points merged away. Small inputs are scanned directly, large ones go through a point grid (a
// point octree where the grid cannot answer exactly).
std::size_t findDuplicatePoints(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                std::vector<std::uint32_t>& representatives, float tolerance, std::size_t start);

// The grid or octree search of findDuplicatePoints, with the same outputs. Returns the new point count. Throws when a
// point does not find itself (a NaN coordinate).
std::size_t findDuplicatePointsInOctree(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                        std::vector<std::uint32_t>& representatives, float tolerance,
                                        std::size_t start);

// The direct scan and the octree search choose the same way for vertex merging and point merging.
bool useOctreeForMerging(std::size_t pointsInRange, std::size_t incomingPoints);

// Depth of the point octree for merging m points: the octree depth for m, clamped to 3..8.
int mergeOctreeDepth(std::size_t m);

// The octree's points within tolerance of p, by ascending index. Throws "Merge failed : Vertex
// (x, y, z) not found in octree." when p does not find itself (a NaN coordinate).
void findMergeNeighbours(const PointOctree& octree, const Vector3<float>& p, float tolerance,
                         std::vector<PointOctreeEntry>& found);

} // namespace util
