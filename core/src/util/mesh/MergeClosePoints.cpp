/*
 * Gives each point from first on a new index, either one already in use nearby or the next free
 * one. The entry point clears the outputs, sizes indexMap and picks a quadratic scan or an octree
 * search by the point counts. Both searches walk the points in ascending order, so the entries
 * they look back on are final.
 */
#include "util/mesh/MergeClosePoints.h"

#include "util/mesh/PointOctree.h"
#include "util/RuntimeErrorST.h"

#include <algorithm>
#include <sstream>

namespace util {

bool useOctreeForMerging(std::size_t pointsInRange, std::size_t incomingPoints) {
    // The quadratic scan serves small inputs: below 1000 points, or below 100000 with fewer than
    // 120 incoming points.
    if (pointsInRange < 1000)
        return false;
    return pointsInRange >= 100000 || incomingPoints >= 120;
}

int mergeOctreeDepth(std::size_t m) {
    int depth = octreeDepthForCount(m);
    return std::clamp(depth, 3, 8);
}

std::string mergeNotFoundMessage(const Vector3<float>& p) {
    std::ostringstream s;
    s << "Merge failed : Vertex (" << p.x << ", " << p.y << ", " << p.z << ") not found in octree.";
    return s.str();
}

namespace {

std::size_t mergeByScan(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& indexMap,
                        std::vector<std::uint32_t>& survivors, float tolerance, std::size_t first) {
    const float t2 = tolerance * tolerance;
    std::uint32_t next = static_cast<std::uint32_t>(first);
    for (std::size_t i = first; i < points.size(); ++i) {
        const Vector3<float>& p = points[i];
        bool merged = false;
        for (std::size_t k = 0; k < i; ++k) {
            Vector3<float> d = p - points[k];
            // Squared lengths spare the root; a distance equal to the tolerance still merges, so
            // tolerance 0 joins exact duplicates.
            if (d.x * d.x + d.y * d.y + d.z * d.z <= t2) {
                // Since k may itself be merged, its mapped index is taken. With tolerance 1, first
                // 0 and x = 0, 0.9, 1.8, the third point meets the second and gets index 0.
                indexMap[i - first] = k < first ? static_cast<std::uint32_t>(k) : indexMap[k - first];
                merged = true;
                break;
            }
        }
        if (!merged) {
            indexMap[i - first] = next++;
            survivors.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // next started at first and rose once per survivor: 10 points, first 4 and 4 survivors give
    // next 8, so 2 were merged.
    return points.size() - next;
}

std::size_t mergeByOctree(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& indexMap,
                          std::vector<std::uint32_t>& survivors, float tolerance, std::size_t first) {
    PointOctree octree(mergeOctreeDepth(points.size()), points, 0);
    std::vector<char> processed(points.size() - first, 0);
    std::vector<PointOctreeEntry> found;
    std::uint32_t next = static_cast<std::uint32_t>(first);
    for (std::size_t i = first; i < points.size(); ++i) {
        if (processed[i - first])
            continue;
        found.clear();
        octree.findWithinRadius(points[i], tolerance, found);
        // The tree is built over these same points, so a search around one is expected to return
        // at least that point.
        if (found.empty())
            throw RuntimeErrorST(mergeNotFoundMessage(points[i]));
        // After sorting, the front entry shows whether a point below first is in reach; such a
        // point keeps its index and absorbs the others.
        std::sort(found.begin(), found.end(),
                  [](const PointOctreeEntry& a, const PointOctreeEntry& b) { return a.index < b.index; });
        std::uint64_t lowest = found.front().index;
        if (lowest < first) {
            indexMap[i - first] = static_cast<std::uint32_t>(lowest);
        } else {
            indexMap[i - first] = next++;
            survivors.push_back(static_cast<std::uint32_t>(i));
        }
        for (const PointOctreeEntry& e : found) {
            // Absorbed points are skipped on their own turn and so draw in no neighbours. An index
            // above i is also at least first, so the subtraction cannot wrap.
            if (e.index > i && !processed[e.index - first]) {
                indexMap[e.index - first] = indexMap[i - first];
                processed[e.index - first] = 1;
            }
        }
        processed[i - first] = 1;
    }
    return points.size() - next;
}

} // namespace

std::size_t mergeClosePoints(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& indexMap,
                             std::vector<std::uint32_t>& survivors, float tolerance, std::size_t first) {
    indexMap.clear();
    survivors.clear();
    // This test also keeps points.size() - first from wrapping below.
    if (points.empty() || first >= points.size())
        return 0;
    indexMap.assign(points.size() - first, 0);
    if (useOctreeForMerging(points.size(), points.size() - first))
        return mergeByOctree(points, indexMap, survivors, tolerance, first);
    return mergeByScan(points, indexMap, survivors, tolerance, first);
}

} // namespace util
