#pragma once

#include <memory>
#include <string>
#include <vector>

namespace i3s {

class IMergeableNodeContent;
class Store;
class TreeNode;

// The index tree of a store: collects the layer's node content and turns it into the node tree.
class StoreTree {
public:
    virtual ~StoreTree() = default;
    virtual void add(const std::shared_ptr<IMergeableNodeContent>& content) = 0;
    // The root (kept by the tree).
    virtual TreeNode* build() = 0;
};

// Stands in for every tree kind until the node tree can be built: keeps what is added and
// refuses to build.
class PendingStoreTree final : public StoreTree {
public:
    explicit PendingStoreTree(Store& store) : store(store) {}
    void add(const std::shared_ptr<IMergeableNodeContent>& content) override { contents.push_back(content); }
    TreeNode* build() override;
    const std::vector<std::shared_ptr<IMergeableNodeContent>>& getContents() const { return contents; }

private:
    Store& store;
    std::vector<std::shared_ptr<IMergeableNodeContent>> contents;
};

// "I3S scene layer documents are not available yet (layer '<name>')"
std::string documentsUnavailableText(const std::string& layerName);

} // namespace i3s
