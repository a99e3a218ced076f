#include "generate/LeafOrder.h"

#include "generate/ShapeTree.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Leaves of at least this many find their makers in chunks of about CHUNK_LEAVES.
constexpr std::size_t PARALLEL_LEAVES = 8192;
constexpr std::size_t CHUNK_LEAVES = 2048;

// The shape whose run made the leaf. A working copy keeps the rule index of the shape that ran
// and never has an error record of its own; a leaf whose run failed has one, and a leaf whose
// rule was unknown carries an index that cannot be its parent's (the parent's rule ran).
const Shape& makerOf(const ShapeTree& tree, const Shape& leaf) {
    if (leaf.parent == nullptr || tree.errors.find(&leaf) != nullptr || leaf.ruleIndex != leaf.parent->ruleIndex)
        return leaf;
    return *leaf.parent;
}

} // namespace

void orderLeavesByMakingRun(ShapeTree& tree, const ChunkRunner& runChunks) {
    const std::size_t n = tree.leaves.size();
    std::vector<std::pair<std::int32_t, Shape*>> keyed(n);
    const auto keyRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keyed[i] = {makerOf(tree, *tree.leaves[i]).id, tree.leaves[i]};
    };
    if (runChunks && n >= PARALLEL_LEAVES) {
        const std::size_t chunks = n / CHUNK_LEAVES;
        runChunks(chunks, [&](std::size_t c) { keyRange(c * n / chunks, (c + 1) * n / chunks); });
    } else {
        keyRange(0, n);
    }
    // Runs are taken in queue order, so the leaves are mostly in order already; the check costs
    // far less than a sort of a large tree's leaves.
    const auto byMaker = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(keyed.begin(), keyed.end(), byMaker))
        return;
    std::stable_sort(keyed.begin(), keyed.end(), byMaker);
    for (std::size_t i = 0; i < n; ++i)
        tree.leaves[i] = keyed[i].second;
}
