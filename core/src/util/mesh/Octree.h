#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace util {

// Smallest depth whose complete octree has at least `count` nodes: ceil(log8(7 count + 1)).
int octreeDepthForCount(std::uint64_t count);

// Fixed-depth octree with implicit node indices: the root is 0 and the child of node n in octant
// o is 8n + o + 1 (octant bits: 1 upper x, 2 upper y, 4 upper z). Nodes are made on first use.
template <typename Node> class Octree {
public:
    // Deepest depth whose node count fits 32-bit arithmetic.
    static constexpr int MAX_DEPTH = 10;

    // Depths below 1 become 1 and above MAX_DEPTH become MAX_DEPTH.
    explicit Octree(int requestedDepth)
        : depth(requestedDepth < 1 ? 1 : (requestedDepth > MAX_DEPTH ? MAX_DEPTH : requestedDepth)),
          nodeCount(((std::uint32_t(1) << (3 * depth)) - 1) / 7), nodes(nodeCount) {}

    Node& getNode(std::uint32_t index) {
        if (!nodes[index])
            nodes[index] = std::make_unique<Node>();
        return *nodes[index];
    }
    // Null when the node was never touched.
    const Node* findNode(std::uint32_t index) const { return nodes[index].get(); }

    int getDepth() const { return depth; }
    std::uint32_t getNodeCount() const { return nodeCount; }

protected:
    int depth;
    std::uint32_t nodeCount;
    std::vector<std::unique_ptr<Node>> nodes;
};

} // namespace util
