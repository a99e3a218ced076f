#include "generate/LeafOrder.h"

#include "generate/ShapeTree.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The shape whose run made the leaf. A working copy keeps the rule index of the shape that ran
// and never has an error record of its own; a leaf whose run failed has one, and a leaf whose
// rule was unknown carries an index that cannot be its parent's (the parent's rule ran).
const Shape& makerOf(const ShapeTree& tree, const Shape& leaf) {
    if (leaf.parent == nullptr || tree.errors.find(&leaf) != nullptr || leaf.ruleIndex != leaf.parent->ruleIndex)
        return leaf;
    return *leaf.parent;
}

} // namespace

void orderLeavesByMakingRun(ShapeTree& tree) {
    std::vector<std::pair<std::int32_t, Shape*>> keyed;
    keyed.reserve(tree.leaves.size());
    for (Shape* leaf : tree.leaves)
        keyed.emplace_back(makerOf(tree, *leaf).id, leaf);
    // Runs are taken in queue order, so the leaves are mostly in order already; the check costs
    // far less than a sort of a large tree's leaves.
    const auto byMaker = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(keyed.begin(), keyed.end(), byMaker))
        return;
    std::stable_sort(keyed.begin(), keyed.end(), byMaker);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        tree.leaves[i] = keyed[i].second;
}
