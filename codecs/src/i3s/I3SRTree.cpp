#include "i3s/I3SRTree.h"

#include "i3s/GeometryArena.h"
#include "i3s/Layer.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/Store.h"
#include "i3s/StoreTree.h"
#include "i3s/TreeNode.h"

#include "moxx/EncodeTasks.h"


namespace i3s {

namespace {

// The entries' contents of one R-tree node, in the order the node lists them.
struct LeafContents {
    std::vector<std::shared_ptr<IMergeableNodeContent>> contents;
    std::uint64_t firstElementId = 0;
    std::vector<NodeMeshBundle> bundles;
};

// The R-tree nodes with entries in the order the conversion one by one meets them: children
// before their parent.
void collectLeaves(util::INode<util::AABBox>& node, std::vector<LeafContents>& out) {
    LeafContents leaf;
    for (const auto& child : node.childList()) {
        if (auto* inner = dynamic_cast<util::INode<util::AABBox>*>(child.get())) {
            collectLeaves(*inner, out);
            continue;
        }
        leaf.contents.push_back(static_cast<const RTreeEntry&>(*child).getContent());
    }
    if (!leaf.contents.empty())
        out.push_back(std::move(leaf));
}

// Draws each leaf's element ids from the layer's counter as getMeshes would, in leaf order;
// false when some content converts only on its own.
bool drawElementIds(std::vector<LeafContents>& leaves, Layer& layer) {
    std::vector<std::uint64_t> counts;
    counts.reserve(leaves.size());
    for (const LeafContents& leaf : leaves) {
        std::uint64_t count = 0;
        for (const auto& content : leaf.contents) {
            const std::optional<std::uint64_t> n = content->elementIdCount();
            if (!n)
                return false;
            count += *n;
        }
        counts.push_back(count);
    }
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        leaves[i].firstElementId = layer.nextElementId;
        layer.nextElementId += counts[i];
    }
    return true;
}

void convertInPieces(std::vector<LeafContents>& leaves, moxx::EncodeTasks& tasks, GeometryArena* arena) {
    // One run, so that no thread waits between runs; each piece drops the spilled geometry it
    // read back once too much of it is resident.
    tasks.run(leaves.size(), [&leaves, arena](std::size_t i) {
        LeafContents& leaf = leaves[i];
        const std::shared_ptr<IMergeableNodeContent>& united = leaf.contents.front();
        for (std::size_t k = 1; k < leaf.contents.size(); ++k)
            united->unite(leaf.contents[k]);
        leaf.bundles = united->convertApart(leaf.firstElementId);
        if (arena != nullptr)
            arena->dropResident();
    });
    // In leaf order, as one by one: the storages count into the layer's statistics.
    for (LeafContents& leaf : leaves)
        leaf.bundles = leaf.contents.front()->addStorages();
}

} // namespace

I3SRTree::I3SRTree(Store& store)
    : util::RTree<RTreeNode, RTreeEntry, util::AABBox>(MIN_WEIGHT, MAX_WEIGHT), store(store) {}

I3SRTree::~I3SRTree() {
    // The tree nodes go before the R-tree nodes and entries that hold the content.
    builtRoot.reset();
}

std::vector<std::shared_ptr<void>> I3SRTree::takeEntries(std::size_t parts) {
    builtRoot.reset();
    built = false;
    using Children = std::vector<util::INode<util::AABBox>::Child>;
    std::vector<Children> leaves;
    std::size_t entries = 0;
    std::vector<util::INode<util::AABBox>*> open{&getRoot()};
    while (!open.empty()) {
        util::INode<util::AABBox>* node = open.back();
        open.pop_back();
        Children& children = node->childList();
        Children taken;
        for (auto& child : children) {
            if (auto* inner = dynamic_cast<util::INode<util::AABBox>*>(child.get()))
                open.push_back(inner);
            else
                taken.push_back(std::move(child));
        }
        if (taken.empty())
            continue;
        std::erase(children, nullptr);
        node->markDirty();
        entries += taken.size();
        leaves.push_back(std::move(taken));
    }
    std::vector<std::shared_ptr<void>> holds;
    const std::size_t perPart = parts == 0 ? entries : (entries + parts - 1) / parts;
    std::shared_ptr<std::vector<Children>> part;
    std::size_t inPart = 0;
    for (Children& leaf : leaves) {
        if (!part) {
            part = std::make_shared<std::vector<Children>>();
            holds.push_back(part);
            inPart = 0;
        }
        inPart += leaf.size();
        part->push_back(std::move(leaf));
        if (inPart >= perPart)
            part.reset();
    }
    return holds;
}

namespace {

// The tree nodes over leaves converted before, taken in the order collectLeaves listed them.
std::unique_ptr<TreeNode> assemble(util::INode<util::AABBox>& node, Store& store, std::vector<LeafContents>& leaves,
                                   std::size_t& next) {
    auto tree = std::make_unique<TreeNode>(&store);
    bool hasEntries = false;
    for (const auto& child : node.childList()) {
        if (auto* inner = dynamic_cast<util::INode<util::AABBox>*>(child.get()))
            tree->attachChild(assemble(*inner, store, leaves, next));
        else
            hasEntries = true;
    }
    if (hasEntries) {
        fillFromBundles(*tree, leaves[next].bundles);
        leaves[next++].bundles.clear();
    }
    return tree;
}

} // namespace

std::unique_ptr<TreeNode> I3SRTree::toTreeNode(util::INode<util::AABBox>& node, moxx::EncodeTasks* tasks) {
    if (tasks != nullptr && store.getLayer() != nullptr) {
        std::vector<LeafContents> leaves;
        collectLeaves(node, leaves);
        if (drawElementIds(leaves, *store.getLayer())) {
            convertInPieces(leaves, *tasks, store.getGeometryArena().get());
            std::size_t next = 0;
            return assemble(node, store, leaves, next);
        }
    }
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
