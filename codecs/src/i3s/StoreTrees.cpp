/*
 * Implements the index trees a store can choose from: a flat list, an octree over the ground plane
 * and an R-tree. Contents come in through add(), and build() returns a root that the tree goes on
 * owning. The list makes its nodes while adding; the other two make them in the first build() and
 * return that same root afterwards, so all contents have to be added before it.
 */
#include "i3s/GeometryArena.h"
#include "i3s/I3SRTree.h"
#include "i3s/LevelOfDetail.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/Store.h"
#include "i3s/StoreTree.h"
#include "i3s/TreeNode.h"

#include "util/mesh/BBoxOctree.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace i3s {

void fillFromContent(TreeNode& node, IMergeableNodeContent& content) {
    const std::vector<NodeMeshBundle> bundles = content.getMeshes();
    // Grouping the content read its spans back from the spilled geometry.
    node.store->getGeometryArena()->dropResident();
    fillFromBundles(node, bundles);
}

// An empty list leaves the node as it is. Three bundles give three children, and the node itself
// gets no content, only their boxes.
void fillFromBundles(TreeNode& node, const std::vector<NodeMeshBundle>& bundles) {
    if (bundles.size() == 1) {
        node.setContent(bundles[0].mesh, bundles[0].material, bundles[0].attributes);
        return;
    }
    for (const NodeMeshBundle& bundle : bundles) {
        auto child = std::make_unique<TreeNode>(node.store);
        child->setContent(bundle.mesh, bundle.material, bundle.attributes);
        node.attachChild(std::move(child));
    }
}

std::unique_ptr<StoreTree> createStoreTree(Store& store, int kind) {
    if (kind == 0)
        return std::make_unique<StoreTreeList>(store);
    if (kind == 1)
        return std::make_unique<StoreTreeOctree>(store);
    return std::make_unique<StoreTreeRTree>(store);
}

StoreTreeList::StoreTreeList(Store& store) : store(store), root(std::make_unique<TreeNode>(&store)) {}

StoreTreeList::~StoreTreeList() = default;

void StoreTreeList::add(const std::shared_ptr<IMergeableNodeContent>& content) {
    for (const NodeMeshBundle& bundle : content->getMeshes()) {
        auto node = std::make_unique<TreeNode>(&store);
        node->setContent(bundle.mesh, bundle.material, bundle.attributes);
        root->attachChild(std::move(node));
    }
}

StoreTreeOctree::StoreTreeOctree(Store& store) : store(store) {}

StoreTreeOctree::~StoreTreeOctree() = default;

void StoreTreeOctree::add(const std::shared_ptr<IMergeableNodeContent>& content) {
    contents.push_back(content);
    box.add(content->getBoundingBox());
}

TreeNode* StoreTreeOctree::build() {
    // A second run would unite contents that have already been united.
    if (root)
        return root.get();
    using Octree = util::BBoxOctree<std::shared_ptr<IMergeableNodeContent>, double>;
    const double n = static_cast<double>(contents.size());
    // The depth is the base 4 logarithm of the count, rounded down, since flat boxes spread over
    // four quarters per level, not eight. 20 contents give 2 (from 2.16), 100 give 3 (from 3.32),
    // a few give the minimum of 1; zero never reaches the logarithm.
    const int depth = std::max(1, n > 0 ? static_cast<int>(std::floor(std::log(n) / std::log(4.0))) : 1);
    const std::vector<double> center = box.getCenter();
    // The root cell is a square around the centre: a ground plane of 100 by 40 gives a half size
    // of 50.
    const double half = contents.empty() ? 0.0 : std::max(center[2] - box.getMin()[2], center[0] - box.getMin()[0]);
    Octree octree(depth,
                  util::Vector3<double>{contents.empty() ? 0.0 : center[0], 0.0, contents.empty() ? 0.0 : center[2]},
                  half);
    for (const auto& content : contents) {
        const moxx::BoundingBox& b = content->getBoundingBox();
        Octree::Box flat;
        flat.min = {b.getMin()[0], 0.0, b.getMin()[2]};
        flat.max = {b.getMax()[0], 0.0, b.getMax()[2]};
        octree.insert(flat, content);
    }
    std::map<std::uint32_t, TreeNode*> bySlot;
    for (const std::uint32_t slot : octree.collectOccupiedNodes(0, 0)) {
        auto node = std::make_unique<TreeNode>(&store);
        std::shared_ptr<IMergeableNodeContent> merged;
        // The first entry's content takes in the others. It is the object add() was given, not a
        // copy.
        for (const Octree::Entry& e : octree.getNode(slot).entries) {
            if (!merged)
                merged = e.key;
            else
                merged->unite(e.key);
        }
        // A slot without entries still gets a node, which links the deeper ones to the tree.
        if (merged)
            fillFromContent(*node, *merged);
        TreeNode* raw = node.get();
        bySlot[slot] = raw;
        if (slot == 0) {
            root = std::move(node);
            continue;
        }
        // Slot s hangs under slot (s - 1) / 8: 1 to 8 under 0, 9 to 16 under 1. The list must name
        // a parent before its children, or at() throws.
        bySlot.at((slot - 1) / 8)->attachChild(std::move(node));
    }
    // Without content nothing is listed: one empty root stands for the tree.
    if (!root)
        root = std::make_unique<TreeNode>(&store);
    else
        finalise(*root);
    return root.get();
}

StoreTreeRTree::StoreTreeRTree(Store& store) : store(store), rtree(std::make_unique<I3SRTree>(store)) {}

StoreTreeRTree::~StoreTreeRTree() = default;

void StoreTreeRTree::add(const std::shared_ptr<IMergeableNodeContent>& content) {
    const moxx::BoundingBox& b = content->getBoundingBox();
    const util::AABBox box(static_cast<float>(b.getMin()[0]), static_cast<float>(b.getMin()[1]),
                           static_cast<float>(b.getMin()[2]), static_cast<float>(b.getMax()[0]),
                           static_cast<float>(b.getMax()[1]), static_cast<float>(b.getMax()[2]));
    // Capped while still unsigned, so a huge estimate cannot turn negative in the cast.
    const auto weight = static_cast<std::int64_t>(
        std::min<std::uint64_t>(content->getSizeEstimate(), static_cast<std::uint64_t>(I3SRTree::ENTRY_WEIGHT_CAP)));
    rtree->insert(std::make_unique<RTreeEntry>(box, content, weight), 0);
}

std::vector<std::shared_ptr<void>> StoreTreeRTree::releaseContents(std::size_t parts) {
    return rtree->takeEntries(parts);
}

TreeNode* StoreTreeRTree::build() {
    if (rtree->built)
        return rtree->builtRoot.get();
    rtree->builtRoot = rtree->toTreeNode(rtree->getRoot(), store.encodeTasks);
    // The function needs its namespace here because the flag of the same name hides it.
    if (finalise)
        i3s::finalise(*rtree->builtRoot, store.encodeTasks);
    // Wrapped after finalisation, so the new root itself is not finalised.
    if (rtree->builtRoot->children.empty()) {
        // Nodes without a parent publish no content of their own, so a lone content node would be
        // lost as the root. As the wrapper's child it moves to level 2 and is written.
        auto wrapper = std::make_unique<TreeNode>(&store);
        wrapper->attachChild(std::move(rtree->builtRoot));
        rtree->builtRoot = std::move(wrapper);
    }
    // Set last: after an exception the next call converts the tree again.
    rtree->built = true;
    return rtree->builtRoot.get();
}

} // namespace i3s
