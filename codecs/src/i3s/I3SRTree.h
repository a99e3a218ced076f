#pragma once

#include "util/mesh/RTree.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace moxx {
class EncodeTasks;
}

namespace i3s {

class IMergeableNodeContent;
class Store;
class TreeNode;

// One encoded content in the R-tree.
class RTreeEntry final : public util::SimpleEntry<util::AABBox> {
public:
    RTreeEntry(const util::AABBox& box, std::shared_ptr<IMergeableNodeContent> content, std::int64_t weight)
        : util::SimpleEntry<util::AABBox>(box), content(std::move(content)), weight(weight) {}
    std::int64_t getWeight() const override { return weight; }
    const std::shared_ptr<IMergeableNodeContent>& getContent() const { return content; }

private:
    std::shared_ptr<IMergeableNodeContent> content;
    std::int64_t weight;
};

class RTreeNode final : public util::SimpleNode<util::AABBox> {};

// The spatial index of a layer's store: node weights are the estimated bytes below them.
class I3SRTree final : public util::RTree<RTreeNode, RTreeEntry, util::AABBox> {
public:
    static constexpr std::int64_t MIN_WEIGHT = 0x100000;
    static constexpr std::int64_t MAX_WEIGHT = 0x400000;
    // One third of the maximum weight: every node accepts at least three children.
    static constexpr std::int64_t ENTRY_WEIGHT_CAP = 0x155555;

    explicit I3SRTree(Store& store);
    ~I3SRTree() override;

    // The tree node of an R-tree node and its subtree: inner nodes stay empty, a leaf carries the
    // united content of its entries. With tasks the leaves' contents are united and converted in
    // pieces when every content can (the element ids drawn as one by one), the rest in order.
    std::unique_ptr<TreeNode> toTreeNode(util::INode<util::AABBox>& node, moxx::EncodeTasks* tasks = nullptr);
    // Lets the tree nodes go, then takes the entries from the R-tree's leaves in about `parts`
    // holds of like entry counts; the R-tree keeps its empty nodes.
    std::vector<std::shared_ptr<void>> takeEntries(std::size_t parts);

    std::unique_ptr<TreeNode> builtRoot;
    bool built = false;

private:
    Store& store;
};

} // namespace i3s
