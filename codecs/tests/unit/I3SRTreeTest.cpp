/*
 * Checks an R-tree whose nodes split when their load grows too large, and the store tree built on
 * it. Entries have height 0 and go in at level 0, while whole leaves go in at level 1. A node's
 * load is the sum of its children's weights, and the node itself weighs a quarter of that load in
 * its parent. Several cases use entries at the weight cap, where three fill a leaf and a fourth
 * splits it. The recursive checkSubtree verifies whole trees for the two larger tests.
 */
#include "i3s/I3SRTree.h"
#include "I3STreeFixtures.h"

#include "i3s/CoordinateSystem.h"
#include "i3s/Layer.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/Store.h"
#include "i3s/StoreTree.h"
#include "i3s/TreeNode.h"

#include "testsupport/AcceptingCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using i3stest::FakeContent;

using Box = util::AABBox;
using Node = util::INode<Box>;
// Three capped entries load a leaf with 4194303, so the cap is 1398101; the sums below rest on
// that value.
constexpr std::int64_t CAP = i3s::I3SRTree::ENTRY_WEIGHT_CAP;

// A store to hang R-trees and tree nodes on.
struct StoreFixture {
    // The coordinate system takes a pointer to the callbacks and the layer one to the coordinate
    // system, so the three members must keep this order: built first to last, destroyed in
    // reverse.
    struct NoCalls final : testsupport::AcceptingCallbacks<mox::Callbacks> {
    } callbacks;
    i3s::I3SCoordSys cs{&callbacks, true, L"32631", L"EPSG"};
    i3s::Layer layer{"L", 0, 2, &cs};
    i3s::Store& store() { return layer.getStore(); }
};

// The box is a square of side size on the ground, one unit high, without content: entry(10, 0, 7)
// spans 10 to 11 in x and 0 to 1 in z.
std::unique_ptr<i3s::RTreeEntry> entry(float x, float z, std::int64_t weight, float size = 1) {
    return std::make_unique<i3s::RTreeEntry>(Box(x, 0, z, x + size, 1, z + size), nullptr, weight);
}

// The cast is unchecked, so the child must be a node and not an entry; callers assert a root
// height of at least 2 first. An index past the end throws through at().
Node& childNode(Node& n, std::size_t i) {
    return static_cast<Node&>(*n.childList().at(i));
}

TEST(I3SRTree, BoxesCountTheGroundPlaneOnly) {
    const Box low(0, 0, 0, 2, 1, 3);
    const Box high(0, 5, 0, 2, 9, 3);
    // The area is the x extent times the z extent, 2 * 3 = 6; the heights 1 and 4 play no part.
    EXPECT_EQ(low.getArea(), 6.0);
    EXPECT_EQ(high.getArea(), low.getArea());
    EXPECT_EQ(low.getEnlargement(high), 0.0);
    EXPECT_EQ(high.getEnlargement(low), 0.0);
    // The union spans 0 to 4 in x and 0 to 3 in z, an area of 12, so the growth is 12 - 6 = 6.
    EXPECT_EQ(low.getEnlargement(Box(3, 0, 0, 4, 1, 3)), 6.0);
    // Unlike the area, contains and unite do look at y: 5 to 9 lies outside 0 to 1.
    EXPECT_FALSE(low.contains(high));
    Box u = low;
    u.unite(high);
    EXPECT_TRUE(u.equals(Box(0, 0, 0, 2, 9, 3)));
    EXPECT_TRUE(u.contains(low) && u.contains(high));
}

TEST(I3SRTree, AFourthFullEntrySplitsTheLeafUnderANewRoot) {
    StoreFixture f;
    i3s::I3SRTree tree(f.store());
    for (int i = 0; i < 3; ++i)
        tree.insert(entry(10.0f * i, 0, CAP), 0);
    EXPECT_EQ(tree.getRoot().getHeight(), 1);
    // This is 3 * 1398101 and still fits one leaf; the fourth entry would bring 5592404 and forces
    // the split.
    EXPECT_EQ(tree.getRoot().getLoad(), 4194303);
    tree.insert(entry(100, 0, CAP), 0);
    Node& root = tree.getRoot();
    ASSERT_EQ(root.getHeight(), 2);
    ASSERT_EQ(root.childList().size(), 2u);
    EXPECT_EQ(childNode(root, 0).childList().size() + childNode(root, 1).childList().size(), 4u);
    // Each child's load is shifted, and so rounded down, on its own. Two entries a side give
    // 699050 + 699050 = 1398100, one less than a quarter of the whole load.
    EXPECT_EQ(root.getLoad(), (childNode(root, 0).getLoad() >> 2) + (childNode(root, 1).getLoad() >> 2));
}

TEST(I3SRTree, InnerWeightsAreAQuarterOfTheLoadAndAFifthFullLeafSplitsTheParent) {
    StoreFixture f;
    i3s::I3SRTree tree(f.store());
    // Builds a leaf outside the tree, so that it can be inserted whole.
    auto fullLeaf = [](float x) {
        auto leaf = std::make_unique<i3s::RTreeNode>();
        for (int i = 0; i < 3; ++i)
            leaf->addChild(entry(x + i, 0, CAP));
        return leaf;
    };
    for (int i = 0; i < 4; ++i) {
        auto leaf = fullLeaf(10.0f * i);
        EXPECT_EQ(leaf->getLoad(), 4194303);
        EXPECT_EQ(leaf->getWeight(), 1048575);
        tree.insert(std::move(leaf), 1);
    }
    ASSERT_EQ(tree.getRoot().getHeight(), 2);
    // This is 4 * 1048575, so the empty root the tree starts with adds nothing to the load.
    EXPECT_EQ(tree.getRoot().getLoad(), 4194300);
    // A fifth leaf would raise the load to 5242875, so the node above the leaves splits and the
    // tree grows by one level.
    tree.insert(fullLeaf(100), 1);
    Node& root = tree.getRoot();
    ASSERT_EQ(root.getHeight(), 3);
    ASSERT_EQ(root.childList().size(), 2u);
    EXPECT_EQ(childNode(root, 0).childList().size() + childNode(root, 1).childList().size(), 5u);
}

TEST(I3SRTree, StoreTreeCapsEntryWeightsAndWrapsALoneLeaf) {
    StoreFixture f;
    i3s::StoreTreeRTree storeTree(f.store());
    // Weighs far more than the cap, so its entry must carry the cap instead, while the small
    // content keeps its own 1000.
    const auto big = std::make_shared<FakeContent>(0, 0, 9'000'000);
    const auto small = std::make_shared<FakeContent>(1, 1, 1000);
    storeTree.add(big);
    storeTree.add(small);
    Node& root = storeTree.getRTree().getRoot();
    ASSERT_EQ(root.childList().size(), 2u);
    EXPECT_EQ(root.childList()[0]->getWeight(), CAP);
    EXPECT_EQ(root.childList()[1]->getWeight(), 1000);
    // Single precision boxes of the contents.
    EXPECT_TRUE(root.getBox().equals(Box(0, 0, 0, 2, 1, 2)));

    i3s::TreeNode* built = storeTree.build();
    // The leaf's contents are united into the first; it became the only child of a new root.
    EXPECT_EQ(big->united, std::vector<const i3s::IMergeableNodeContent*>{small.get()});
    ASSERT_EQ(built->children.size(), 1u);
    EXPECT_EQ(built->children[0]->level, 2u);
    EXPECT_EQ(built->children[0]->parent, built);
    // Built once: the same root, no second conversion.
    EXPECT_EQ(storeTree.build(), built);
    EXPECT_EQ(big->united.size(), 1u);
}

TEST(I3SRTree, AnEmptyRootConvertsIntoOneEmptyTreeNode) {
    StoreFixture f;
    i3s::I3SRTree tree(f.store());
    const auto node = tree.toTreeNode(tree.getRoot());
    EXPECT_TRUE(node->children.empty());
    EXPECT_FALSE(node->featureData);
    EXPECT_FALSE(node->sharedResource);
    EXPECT_EQ(tree.findLeaf(*entry(0, 0, 1)), nullptr);
}

TEST(I3SRTree, NonFiniteBoxesDescendIntoTheFirstChild) {
    StoreFixture f;
    i3s::I3SRTree tree(f.store());
    for (int i = 0; i < 4; ++i)
        tree.insert(entry(100.0f * i, 0, CAP), 0);
    ASSERT_EQ(tree.getRoot().getHeight(), 2);
    const float inf = std::numeric_limits<float>::infinity();
    // Uniting this box with either child gives an infinite area, so enlargement cannot rank the
    // children and the first one has to win.
    auto wild = std::make_unique<i3s::RTreeEntry>(Box(-inf, 0, -inf, inf, 1, inf), nullptr, 1);
    const i3s::RTreeEntry* raw = wild.get();
    tree.insert(std::move(wild), 0);
    const auto& first = childNode(tree.getRoot(), 0).childList();
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [raw](const auto& c) { return c->is(raw); }));
}

TEST(I3SRTree, RemoveChildTakesTheFirstMatchAndDirtiesTheBoxes) {
    auto leaf = std::make_unique<i3s::RTreeNode>();
    leaf->addChild(entry(0, 0, 5));
    leaf->addChild(entry(10, 0, 7));
    // Reading the box before the removal gives a cached union the chance to be filled; a stale one
    // would then show up below.
    EXPECT_TRUE(leaf->getBox().equals(Box(0, 0, 0, 11, 1, 1)));
    const auto second = leaf->getChildren()[1];
    leaf->removeChild(leaf->getChildren()[0]);
    ASSERT_EQ(leaf->getChildren(), std::vector<util::IEntry<Box>*>{second});
    EXPECT_TRUE(leaf->getBox().equals(Box(10, 0, 0, 11, 1, 1)));
    EXPECT_EQ(leaf->getLoad(), 7);
    // A pointer that matches no child leaves the list as it is.
    leaf->removeChild(nullptr);
    EXPECT_EQ(leaf->getChildren().size(), 1u);
}

// Checks one subtree: cached boxes are the unions of the children, loads the sums of their
// weights; collects the entries and the heights of the leaves.
void checkSubtree(Node& node, std::vector<const util::IEntry<Box>*>& entries, std::set<int>& leafDepths, int depth) {
    // Has to be neutral for unite and equal the box of a childless node, since an emptied tree is
    // checked here too.
    Box united;
    std::int64_t load = 0;
    for (const auto& child : node.childList()) {
        united.unite(child->getBox());
        load += child->getWeight();
        // Height 0 marks an entry; anything higher is a node, which makes the unchecked cast below
        // valid.
        if (child->getHeight() == 0)
            entries.push_back(child.get());
        else
            checkSubtree(static_cast<Node&>(*child), entries, leafDepths, depth + 1);
    }
    if (!node.childList().empty() && node.childList().front()->getHeight() == 0)
        leafDepths.insert(depth);
    EXPECT_TRUE(node.getBox().equals(united));
    EXPECT_EQ(node.getLoad(), load);
    // A load may pass MAX_WEIGHT, but by no more than one capped entry.
    EXPECT_LE(node.getLoad(), i3s::I3SRTree::MAX_WEIGHT + CAP) << "height " << node.getHeight();
}

TEST(I3SRTree, TenThousandSeededContents) {
    StoreFixture f;
    i3s::I3SRTree tree(f.store());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-5000, 5000), size(0.5f, 40);
    std::uniform_int_distribution<std::int64_t> weight(1, CAP);
    std::vector<const i3s::RTreeEntry*> inserted;
    for (int i = 0; i < 10000; ++i) {
        auto e = std::make_unique<i3s::RTreeEntry>(Box(position(random), position(random), position(random), 0, 0, 0),
                                                   nullptr, weight(random));
        // Corners: a random minimum and a positive extent.
        const Box b = e->getBox();
        // The arguments read the old entry before the assignment destroys it.
        e = std::make_unique<i3s::RTreeEntry>(
            Box(b.minX, b.minY, b.minZ, b.minX + size(random), b.minY + size(random), b.minZ + size(random)), nullptr,
            e->getWeight());
        inserted.push_back(e.get());
        tree.insert(std::move(e), 0);
    }
    std::vector<const util::IEntry<Box>*> entries;
    std::set<int> leafDepths;
    checkSubtree(tree.getRoot(), entries, leafDepths, 0);
    EXPECT_EQ(leafDepths.size(), 1u);
    // The set shows that no entry is stored twice, the list size below that none is lost or extra.
    EXPECT_EQ(std::set<const util::IEntry<Box>*>(entries.begin(), entries.end()).size(), 10000u);
    EXPECT_EQ(entries.size(), 10000u);
    for (const i3s::RTreeEntry* e : inserted) {
        Node* leaf = tree.findLeaf(*e);
        ASSERT_NE(leaf, nullptr);
        const auto& children = leaf->childList();
        // Boxes overlap here, so the leaf found must hold this very entry, not just one with a
        // fitting box.
        EXPECT_TRUE(std::any_of(children.begin(), children.end(), [e](const auto& c) { return c->is(e); }));
    }
}

// The entries leave the R-tree in parts of like size that hold every content until they go.
TEST(I3SRTree, EntriesAreTakenInPartsThatHoldEveryContent) {
    StoreFixture f;
    i3s::I3SRTree tree(f.store());
    std::vector<std::weak_ptr<i3s::IMergeableNodeContent>> watched;
    for (int i = 0; i < 400; ++i) {
        auto content = std::make_shared<FakeContent>(13.0 * (i % 20), 17.0 * (i / 20), 0x10000);
        // Only a weak pointer is kept, so once the iteration ends the entry's share keeps the
        // content alive.
        watched.push_back(content);
        tree.insert(std::make_unique<i3s::RTreeEntry>(
                        Box(13.0f * (i % 20), 0, 17.0f * (i / 20), 13.0f * (i % 20) + 1, 1, 17.0f * (i / 20) + 1),
                        content, 0x10000),
                    0);
    }
    ASSERT_GT(tree.getRoot().getHeight(), 1);
    std::vector<std::shared_ptr<void>> parts = tree.takeEntries(4);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_LE(parts.size(), 4u);
    std::vector<const util::IEntry<Box>*> left;
    std::set<int> leafDepths;
    // The emptied tree must still be consistent: a root with no entries and a load of 0.
    checkSubtree(tree.getRoot(), left, leafDepths, 0);
    EXPECT_TRUE(left.empty());
    for (const auto& content : watched)
        ASSERT_FALSE(content.expired());
    // Every part but the last holds at least its share; dropping them all frees every content.
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
        const std::size_t before =
            std::count_if(watched.begin(), watched.end(), [](const auto& w) { return !w.expired(); });
        parts[p].reset();
        const std::size_t after =
            std::count_if(watched.begin(), watched.end(), [](const auto& w) { return !w.expired(); });
        // The share is 400 / 4 = 100. A part may hold more, which is why there can be fewer than
        // four.
        EXPECT_GE(before - after, 100u);
    }
    parts.clear();
    for (const auto& content : watched)
        EXPECT_TRUE(content.expired());
}

} // namespace
