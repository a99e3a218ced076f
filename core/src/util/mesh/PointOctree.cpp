/*
 * Sorts points into the last level of an octree and answers radius queries by walking only the
 * nodes near the query. Building fits a cube around the points, derives the smallest query margins
 * from its bounds, and then drops each point down to a leaf, counting it in every node passed.
 * Crowded leaves get nested octrees of their own. Queries rely on those counts to skip empty
 * branches, and repeat the descent's child numbering and center arithmetic, so the two must change
 * together.
 */
#include "util/mesh/PointOctree.h"

#include <array>

#include "util/math/AABB.h"

namespace util {

namespace {

// Bits 0, 1 and 2 of the octant choose the upper side in x, y and z, as locate sets them. With
// center 0 and halfSize 8, octant 5 gives (4, -4, 4).
Vector3<float> childCenter(const Vector3<float>& c, float halfSize, int octant) {
    float q = halfSize * 0.5f;
    return {c.x + ((octant & 1) ? q : -q), c.y + ((octant & 2) ? q : -q), c.z + ((octant & 4) ? q : -q)};
}

// Near 1000, floats lie about 6.1e-5 apart, so 1e-8 doubles twelve times to about 4.1e-5 before
// the two sides differ.
float marginAt(float bound, float w) {
    while (bound - w == bound + w)
        w *= 2.f;
    return w;
}

} // namespace

PointOctree::PointOctree(int depth, const std::vector<PointOctreeEntry>& entries) : Octree(depth) {
    build(entries);
}

PointOctree::PointOctree(int depth, const std::vector<Vector3<float>>& positions, std::size_t firstIndex)
    : Octree(depth) {
    std::vector<PointOctreeEntry> entries;
    if (firstIndex < positions.size()) {
        entries.reserve(positions.size() - firstIndex);
        for (std::size_t i = firstIndex; i < positions.size(); ++i)
            entries.push_back({&positions[i], i});
    }
    build(entries);
}

PointOctree::~PointOctree() = default;

void PointOctree::build(const std::vector<PointOctreeEntry>& entries) {
    AABB<float> box;
    for (const PointOctreeEntry& e : entries)
        box.add(*e.point);
    center = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    // An empty box has no meaningful middle.
    if (entries.empty())
        center = {0.f, 0.f, 0.f};

    // The cube takes the largest extent plus padding, so a single point still gets a cube with
    // volume. Extents 2, 5 and 1 give h = 5.01 and a halfSize of about 2.53.
    Vector3<float> extent = box.max - box.min;
    float h = extent.x < 0.f ? 0.f : extent.x + 0.01f;
    if (extent.y >= h)
        h = extent.y + 0.01f;
    if (extent.z >= h)
        h = extent.z + 0.01f;
    halfSize = h * 0.5f * 1.01f;

    for (int a = 0; a < 3; ++a) {
        // The upper bound starts from the lower bound's margin, so the result is wide enough for
        // both.
        float w = marginAt(center[a] - halfSize, 1e-8f);
        minHalfWidth[a] = marginAt(center[a] + halfSize, w);
    }

    // Needs center and halfSize in place, since locate descends by them.
    for (const PointOctreeEntry& e : entries)
        getNode(locate(*e.point)).entries.push_back(e);

    // The second size test ends the recursion: points that all share one leaf, such as duplicates,
    // would otherwise be nested again without end.
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        const PointOctreeNode* node = nodes[i].get();
        if (node != nullptr && node->entries.size() > REFINE_THRESHOLD && node->entries.size() < entries.size())
            subOctrees.emplace(i, std::make_unique<PointOctree>(depth, node->entries));
    }
}

std::uint32_t PointOctree::locate(const Vector3<float>& p) {
    std::uint32_t index = 0;
    if (depth == 1) {
        ++getNode(0).count;
        return 0;
    }
    Vector3<float> c = center;
    float h = halfSize;
    for (int level = 0; level < depth - 1; ++level) {
        ++getNode(index).count;
        // A coordinate equal to the center goes to the lower side.
        int octant = (p.x > c.x ? 1 : 0) | (p.y > c.y ? 2 : 0) | (p.z > c.z ? 4 : 0);
        c = childCenter(c, h, octant);
        h *= 0.5f;
        // Children of node i are 8i + 1 to 8i + 8: octant 5 below the root is node 6, and octant 2
        // below that is node 51.
        index = 8 * index + static_cast<std::uint32_t>(octant) + 1;
    }
    ++getNode(index).count;
    return index;
}

void PointOctree::findWithinRadius(const Vector3<float>& p, float radius,
                                   std::vector<PointOctreeEntry>& results) const {
    Vector3<float> lo, hi;
    for (int a = 0; a < 3; ++a) {
        // The widening only affects which nodes are visited; the distance test still uses the
        // given radius.
        float w = radius > minHalfWidth[a] ? radius : minHalfWidth[a];
        lo[a] = p[a] - w;
        hi[a] = p[a] + w;
    }

    // Depth-first walk over the nodes whose cube overlaps the query box (touching counts); a
    // node's entries are read when it is reached. The pending nodes fit a fixed stack (at most
    // seven siblings wait per level), so a query allocates nothing but its results.
    struct Pending {
        std::uint32_t index;
        int level;
        Vector3<float> c;
        float h;
    };
    std::array<Pending, 8 * MAX_DEPTH> stack;
    std::size_t pending = 0;
    stack[pending++] = {0, 0, center, halfSize};
    const double r2 = static_cast<double>(radius) * static_cast<double>(radius);
    while (pending > 0) {
        const Pending n = stack[--pending];
        const PointOctreeNode* node = nodes[n.index].get();
        if (node == nullptr)
            continue;
        bool overlaps = true;
        // Touching must count, because a point lying on a split plane is stored in the lower
        // child.
        for (int a = 0; a < 3 && overlaps; ++a)
            overlaps = n.c[a] + n.h >= lo[a] && n.c[a] - n.h <= hi[a];
        if (!overlaps)
            continue;
        if (!node->entries.empty()) {
            const auto sub = subOctrees.find(n.index);
            if (sub != subOctrees.end()) {
                // The nested octree appends to the same results and applies its own margins, taken
                // from its own cube.
                sub->second->findWithinRadius(p, radius, results);
            } else {
                for (const PointOctreeEntry& e : node->entries) {
                    double dx = static_cast<double>(e.point->x) - p.x;
                    double dy = static_cast<double>(e.point->y) - p.y;
                    double dz = static_cast<double>(e.point->z) - p.z;
                    if (dx * dx + dy * dy + dz * dz <= r2)
                        results.push_back(e);
                }
            }
        }
        if (n.level < depth - 1) {
            // Pushed in reverse so that octant 0 is popped first and results come in ascending
            // octant order.
            for (int o = 7; o >= 0; --o) {
                std::uint32_t child = 8 * n.index + static_cast<std::uint32_t>(o) + 1;
                const PointOctreeNode* cn = nodes[child].get();
                if (cn != nullptr && cn->count != 0)
                    stack[pending++] = {child, n.level + 1, childCenter(n.c, n.h, o), n.h * 0.5f};
            }
        }
    }
}

} // namespace util
