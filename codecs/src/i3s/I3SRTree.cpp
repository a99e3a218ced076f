#include "i3s/I3SRTree.h"

#include "i3s/MergeableNodeContent.h"
#include "i3s/StoreTree.h"
#include "i3s/TreeNode.h"

namespace i3s {

I3SRTree::I3SRTree(Store& store)
    : util::RTree<RTreeNode, RTreeEntry, util::AABBox>(MIN_WEIGHT, MAX_WEIGHT), store(store) {}

I3SRTree::~I3SRTree() {
    // The tree nodes go before the R-tree nodes and entries that hold the content.
    builtRoot.reset();
}

std::unique_ptr<TreeNode> I3SRTree::toTreeNode(util::INode<util::AABBox>& node) {
    auto tree = std::make_unique<TreeNode>(&store);
    std::shared_ptr<IMergeableNodeContent> content;
    for (const auto& child : node.childList()) {
        if (auto* inner = dynamic_cast<util::INode<util::AABBox>*>(child.get())) {
            tree->attachChild(toTreeNode(*inner));
            continue;
        }
        const auto& entryContent = static_cast<const RTreeEntry&>(*child).getContent();
        if (!content)
            content = entryContent;
        else
            content->unite(entryContent);
    }
    if (content)
        fillFromContent(*tree, *content);
    return tree;
}

} // namespace i3s
