#include "util/mesh/DuplicatePoints.h"

#include "util/RuntimeErrorST.h"
#include "util/mesh/PointGrid.h"
#include "util/mesh/PointOctree.h"

#include <algorithm>
#include <memory>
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

void findMergeNeighbours(const PointOctree& octree, const Vector3<float>& p, float tolerance,
                         std::vector<PointOctreeEntry>& found) {
    found.clear();
    octree.findWithinRadius(p, tolerance, found);
    if (found.empty()) {
        std::ostringstream s;
        s << "Merge failed : Vertex (" << p.x << ", " << p.y << ", " << p.z << ") not found in octree.";
        throw RuntimeErrorST(s.str());
    }
    std::sort(found.begin(), found.end(),
              [](const PointOctreeEntry& a, const PointOctreeEntry& b) { return a.index < b.index; });
}

namespace {

// Returns the new point count.
std::size_t findDuplicatePointsDirect(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                      std::vector<std::uint32_t>& representatives, float tolerance, std::size_t start) {
    const float t2 = tolerance * tolerance;
    std::uint32_t next = static_cast<std::uint32_t>(start);
    for (std::size_t i = start; i < points.size(); ++i) {
        const Vector3<float>& p = points[i];
        bool merged = false;
        for (std::size_t k = 0; k < i; ++k) {
            Vector3<float> d = p - points[k];
            if (d.x * d.x + d.y * d.y + d.z * d.z <= t2) {
                map[i - start] = k < start ? static_cast<std::uint32_t>(k) : map[k - start];
                merged = true;
                break;
            }
        }
        if (!merged) {
            representatives[next - start] = static_cast<std::uint32_t>(i);
            map[i - start] = next++;
        }
    }
    return next;
}

} // namespace

MergeNeighbours::MergeNeighbours(const std::vector<Vector3<float>>& points, std::size_t firstIndex, float tolerance)
    : points(points), tolerance(tolerance), grid(std::make_unique<PointGrid>(points, firstIndex, tolerance)) {
    // The grid answers as the octree does; the octree stays for what the grid cannot take.
    if (!grid->usable())
        octree = std::make_unique<PointOctree>(mergeOctreeDepth(points.size() - firstIndex), points, firstIndex);
}

MergeNeighbours::~MergeNeighbours() = default;

void MergeNeighbours::of(std::size_t i, std::vector<std::uint32_t>& found) {
    if (!octree) {
        grid->findWithinRadiusOfMember(i, found);
        return;
    }
    findMergeNeighbours(*octree, points[i], tolerance, entries);
    found.clear();
    for (const PointOctreeEntry& e : entries)
        found.push_back(static_cast<std::uint32_t>(e.index));
}

std::size_t findDuplicatePointsInOctree(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                        std::vector<std::uint32_t>& representatives, float tolerance,
                                        std::size_t start) {
    if (start >= points.size())
        return points.size();
    map.assign(points.size() - start, 0);
    representatives.assign(points.size() - start, 0);
    MergeNeighbours neighbours(points, 0, tolerance);
    std::vector<char> processed(points.size() - start, 0);
    std::vector<std::uint32_t> found;
    std::uint32_t next = static_cast<std::uint32_t>(start);
    for (std::size_t i = start; i < points.size(); ++i) {
        if (processed[i - start])
            continue;
        neighbours.of(i, found);
        const std::uint64_t lowest = found.front();
        if (lowest < start) {
            map[i - start] = static_cast<std::uint32_t>(lowest);
        } else {
            representatives[next - start] = static_cast<std::uint32_t>(i);
            map[i - start] = next++;
        }
        // The whole neighbourhood follows i: a greedy clustering, unlike the direct scan's.
        for (const std::uint32_t e : found) {
            if (e > i && !processed[e - start]) {
                map[e - start] = map[i - start];
                processed[e - start] = 1;
            }
        }
        processed[i - start] = 1;
    }
    return next;
}

std::size_t findDuplicatePoints(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                std::vector<std::uint32_t>& representatives, float tolerance, std::size_t start) {
    map.clear();
    representatives.clear();
    if (points.empty() || start >= points.size())
        return 0;
    if (useOctreeForMerging(points.size(), points.size() - start))
        return points.size() - findDuplicatePointsInOctree(points, map, representatives, tolerance, start);
    map.assign(points.size() - start, 0);
    representatives.assign(points.size() - start, 0);
    return points.size() - findDuplicatePointsDirect(points, map, representatives, tolerance, start);
}

} // namespace util
