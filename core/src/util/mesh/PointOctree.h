#pragma once

#include "util/mesh/Octree.h"
#include "util/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace util {

// A point of a point octree: the address of a position in the caller's list and its index.
struct PointOctreeEntry {
    const Vector3<float>* point;
    std::uint64_t index;
};

struct PointOctreeNode {
    std::vector<PointOctreeEntry> entries; // filled only at the last level
    std::uint32_t count = 0;               // points in the node and below it
};

// Octree over positions for radius queries (vertex merging). Points always descend to the last
// level; a leaf holding more than 10000 points (but not all of them) gets a nested octree of the
// same depth over its points, which radius queries use instead of the leaf's list. The positions
// must stay where they are while the octree lives.
class PointOctree : public Octree<PointOctreeNode> {
public:
    static constexpr std::size_t REFINE_THRESHOLD = 10000;

    PointOctree(int depth, const std::vector<PointOctreeEntry>& entries);
    // Entries {&positions[i], i} for i from firstIndex to the end.
    PointOctree(int depth, const std::vector<Vector3<float>>& positions, std::size_t firstIndex);
    ~PointOctree();

    PointOctree(const PointOctree&) = delete;
    PointOctree& operator=(const PointOctree&) = delete;

    // The node the point falls into at the last level; counts it on the way down.
    std::uint32_t locate(const Vector3<float>& p);
    // Appends every entry whose squared distance to p (in double) is at most radius squared.
    void findWithinRadius(const Vector3<float>& p, float radius, std::vector<PointOctreeEntry>& results) const;

    const Vector3<float>& getCenter() const { return center; }
    float getHalfSize() const { return halfSize; }
    const Vector3<float>& getMinHalfWidth() const { return minHalfWidth; }
    std::size_t getSubOctreeCount() const { return subOctrees.size(); }

private:
    void build(const std::vector<PointOctreeEntry>& entries);

    Vector3<float> center{0.f, 0.f, 0.f};
    float halfSize = 1.f;
    // Smallest half-width per axis of a query box: 1e-8 doubled until it changes the coordinates
    // at the root cube's bounds in float, so rounding never makes a query miss its own point.
    Vector3<float> minHalfWidth{1e-8f, 1e-8f, 1e-8f};
    std::map<std::uint32_t, std::unique_ptr<PointOctree>> subOctrees;
};

} // namespace util
