#pragma once

#include "moxx/BoundingBox.h"

#include <memory>
#include <vector>

namespace i3s {

class I3SRTree;
class IMergeableNodeContent;
class Store;
class TreeNode;
struct NodeMeshBundle;

// The index tree of a store: collects the layer's node content and turns it into the node tree.
class StoreTree {
public:
    virtual ~StoreTree() = default;
    virtual void add(const std::shared_ptr<IMergeableNodeContent>& content) = 0;
    // The root (kept by the tree).
    virtual TreeNode* build() = 0;
    // Lets the node tree go and hands back the contents in about `parts` holds of like size, to
    // be freed side by side; none where the tree keeps them.
    virtual std::vector<std::shared_ptr<void>> releaseContents(std::size_t parts) {
        (void)parts;
        return {};
    }
};

// Every node mesh bundle of every content directly under the root, in adding order; no
// finalisation.
class StoreTreeList final : public StoreTree {
public:
    explicit StoreTreeList(Store& store);
    ~StoreTreeList() override;
    void add(const std::shared_ptr<IMergeableNodeContent>& content) override;
    TreeNode* build() override { return root.get(); }

private:
    Store& store;
    std::unique_ptr<TreeNode> root;
};

// Contents placed by their ground-plane boxes in an octree whose depth grows with their count.
class StoreTreeOctree final : public StoreTree {
public:
    explicit StoreTreeOctree(Store& store);
    ~StoreTreeOctree() override;
    void add(const std::shared_ptr<IMergeableNodeContent>& content) override;
    TreeNode* build() override;

private:
    Store& store;
    std::vector<std::shared_ptr<IMergeableNodeContent>> contents;
    moxx::BoundingBox box;
    std::unique_ptr<TreeNode> root;
};

// The weight-balanced R-tree of every scene layer.
class StoreTreeRTree final : public StoreTree {
public:
    explicit StoreTreeRTree(Store& store);
    ~StoreTreeRTree() override;
    void add(const std::shared_ptr<IMergeableNodeContent>& content) override;
    TreeNode* build() override;
    std::vector<std::shared_ptr<void>> releaseContents(std::size_t parts) override;
    I3SRTree& getRTree() { return *rtree; }

private:
    Store& store;
    std::unique_ptr<I3SRTree> rtree;
    bool finalise = true;
};

std::unique_ptr<StoreTree> createStoreTree(Store& store, int kind);

// Fills the node from the content's node mesh bundles: one bundle fills the node itself, more
// fill one new child each.
void fillFromContent(TreeNode& node, IMergeableNodeContent& content);
// The same from bundles made before.
void fillFromBundles(TreeNode& node, const std::vector<NodeMeshBundle>& bundles);

} // namespace i3s
