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
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        tree.leaves[i] = keyed[i].second;
}
