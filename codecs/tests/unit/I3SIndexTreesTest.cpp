#include "I3STreeFixtures.h"

#include "i3s/StoreTree.h"

#include <gtest/gtest.h>

namespace {

using namespace i3stest;

std::vector<std::uint64_t> featureIdsOf(const i3s::TreeNode& node) {
    return node.featureData ? node.featureData->mesh->getFeatureIds() : std::vector<std::uint64_t>{};
}

TEST(I3SIndexTrees, TheListKeepsEveryBundleInAddingOrder) {
    codecstest::Library library;
    LayerFixture f;
    i3s::StoreTreeList list(f.store());
    list.add(std::make_shared<FakeContent>(
        0, 0, 1, std::vector{f.bundle({{3, 1, 0}}, f.plain), f.bundle({{1, 1, 5}}, f.plain)}));
    list.add(std::make_shared<FakeContent>(0, 0, 1, std::vector{f.bundle({{2, 1, 9}}, f.plain)}));
    const i3s::TreeNode* root = list.build();
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(featureIdsOf(*root->children[0]), std::vector<std::uint64_t>{3});
    EXPECT_EQ(featureIdsOf(*root->children[1]), std::vector<std::uint64_t>{1});
    EXPECT_EQ(featureIdsOf(*root->children[2]), std::vector<std::uint64_t>{2});
    // Not finalised: the root stays empty.
    EXPECT_FALSE(root->featureData);
    EXPECT_EQ(list.build(), root);
}

TEST(I3SIndexTrees, OctreeDepthGrowsWithTheCount) {
    codecstest::Library library;
    for (const std::size_t count : {15, 16}) {
        SCOPED_TRACE(count);
        LayerFixture f;
        i3s::StoreTreeOctree octree(f.store());
        std::vector<std::shared_ptr<FakeContent>> contents;
        // Four clusters in the four ground-plane quadrants of a 0..100 square.
        for (std::size_t i = 0; i < count; ++i) {
            const double x = (i % 2 == 0 ? 10 : 60) + static_cast<double>(i % 5);
            const double z = (i % 4 < 2 ? 10 : 60) + static_cast<double>(i % 3);
            contents.push_back(std::make_shared<FakeContent>(x, z, 1));
            octree.add(contents.back());
        }
        // One more across the centre: it stays in the root.
        const auto straddling = std::make_shared<FakeContent>(30, 30, 1, std::vector<i3s::NodeMeshBundle>{}, 40);
        if (count == 16) {
            contents.push_back(straddling);
            octree.add(straddling);
        }
        const i3s::TreeNode* root = octree.build();
        EXPECT_EQ(octree.build(), root);
        if (count == 15) {
            // Depth 1: one node; every content united into the first.
            EXPECT_TRUE(root->children.empty());
            EXPECT_EQ(contents[0]->united.size(), 14u);
            continue;
        }
        // Depth 2: the root and its four occupied octants (at most nine nodes); the straddling
        // content alone in the root, each cluster united into its first member.
        EXPECT_EQ(root->countNodes(), 5u);
        EXPECT_LE(root->countNodes(), 9u);
        EXPECT_TRUE(straddling->united.empty());
        std::size_t united = 0;
        for (const auto& c : contents)
            united += c->united.size();
        EXPECT_EQ(united, 16u - 4u);
        for (const auto& child : root->children)
            EXPECT_EQ(child->level, 2u);
    }
}

TEST(I3SIndexTrees, OctreeNodesWithoutOwnContentStayEmptyAndNoContentGivesAnEmptyRoot) {
    codecstest::Library library;
    LayerFixture f;
    i3s::StoreTreeOctree empty(f.store());
    const i3s::TreeNode* none = empty.build();
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->children.empty());
    EXPECT_FALSE(none->featureData);

    // 16 contents in the lower quadrants only: the root holds none of them itself, so it stays
    // an empty inner node until finalisation gives it its children's geometry.
    i3s::StoreTreeOctree octree(f.store());
    for (std::uint64_t i = 0; i < 16; ++i)
        octree.add(
            std::make_shared<FakeContent>(i % 2 == 0 ? 10.0 : 60.0, i % 4 < 2 ? 10.0 : 60.0, 1,
                                          std::vector{f.bundle({{i + 1, 1, i % 2 == 0 ? 10.0 : 60.0}}, f.plain)}));
    const i3s::TreeNode* root = octree.build();
    ASSERT_EQ(root->children.size(), 4u);
    std::size_t features = 0;
    for (const auto& child : root->children)
        features += featureIdsOf(*child).size();
    // Only the first of each octant's contents gave its bundles (united contents add none here).
    EXPECT_EQ(features, 4u);
    EXPECT_EQ(featureIdsOf(*root).size(), 4u);
}

TEST(I3SIndexTrees, TheRTreeWrapsALoneLeafAndBuildsOnce) {
    codecstest::Library library;
    LayerFixture f;
    i3s::StoreTreeRTree tree(f.store());
    tree.add(std::make_shared<FakeContent>(0, 0, 100, std::vector{f.bundle({{1, 2, 0}}, f.plain)}));
    i3s::TreeNode* root = tree.build();
    ASSERT_EQ(root->children.size(), 1u);
    const i3s::TreeNode& leaf = *root->children[0];
    EXPECT_EQ(featureIdsOf(leaf), std::vector<std::uint64_t>{1});
    EXPECT_EQ(leaf.level, 2u);
    // The new root is not finalised.
    EXPECT_FALSE(root->featureData);
    EXPECT_EQ(tree.build(), root);

    // Two bundles of one content: one child node each under the leaf's tree node.
    LayerFixture g;
    i3s::StoreTreeRTree two(g.store());
    two.add(std::make_shared<FakeContent>(0, 0, 100,
                                          std::vector{g.bundle({{1, 2, 0}}, g.plain), g.bundle({{2, 2, 9}}, g.plain)}));
    const i3s::TreeNode* top = two.build();
    ASSERT_EQ(top->children.size(), 2u);
    EXPECT_EQ(featureIdsOf(*top).size(), 2u); // finalised: it carries both
}

} // namespace
