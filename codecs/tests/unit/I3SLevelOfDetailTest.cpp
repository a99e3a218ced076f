#include "I3SSupport.h"
#include "I3STreeFixtures.h"
#include "PieceTasks.h"

#include "i3s/BinaryTexture.h"
#include "i3s/LevelOfDetail.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/NodeBoxFitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <limits>

namespace {

using namespace i3stest;
using i3s::TreeNode;

// Feature ids from first on, triangles split as evenly as they go, side by side from x.
std::vector<FeatureSpec> features(std::uint64_t first, std::size_t count, int totalTriangles, double x) {
    std::vector<FeatureSpec> out;
    for (std::size_t i = 0; i < count; ++i) {
        const int n = totalTriangles / static_cast<int>(count) + (i < totalTriangles % count ? 1 : 0);
        out.push_back({first + i, n, x});
        x += 2.0 * n + 5;
    }
    return out;
}

TEST(I3SLevelOfDetail, LeafMeasuresAndTheirDocumentForms) {
    codecstest::Library library;
    LayerFixture f;
    TreeNode root(&f.store());
    root.attachChild(f.leaf({{1, 2, 0}}));
    TreeNode& leaf = *root.children[0];
    EXPECT_EQ(i3s::geometricError(leaf), 0.0);
    EXPECT_EQ(i3s::getTexelSize(leaf), 0.0);
    EXPECT_TRUE(std::isinf(i3s::detail(leaf)));
    EXPECT_EQ(i3s::screenThreshold(leaf), 5e7);

    // One triangle squeezed to a point: zero diameter, infinite detail, a NaN threshold.
    auto point = std::make_unique<TreeNode>(&f.store());
    codecstest::MeshSpec dot{L"p", {3, 1, 3, 3, 1, 3, 3, 1, 3}, {{0, 1, 2}}, {}, {}, {}, {}};
    i3s::FeatureInputs inputs{{7, {{{codecstest::mesh(dot, f.plain)}, {f.plain}, 70}}}};
    auto mesh = std::make_shared<i3s::I3sMesh>(inputs, std::set<std::uint64_t>{0}, &f.cs);
    point->setContent(mesh, std::make_shared<i3s::MaterialDefinition>(inputs, false),
                      f.store().getAttributeManager().createStorage({nullptr}, mesh->getFeatureIds()));
    root.attachChild(std::move(point));
    TreeNode& degenerate = *root.children[1];
    EXPECT_TRUE(std::isnan(i3s::screenThreshold(degenerate)));
    const std::string entry = jsonOf([&](i3s::JsonWriter& json) { degenerate.writeNodePageEntry(json); });
    EXPECT_NE(entry.find("\"lodThreshold\":\"nan\""), std::string::npos) << entry;
}

TEST(I3SLevelOfDetail, ReductionKeepsTheBudgetAndTheLargestElement) {
    codecstest::Library library;
    // Buffer bytes 8 + 132 F + 16 N: F = 15886 and N = 12 are exactly 2 MiB.
    // A feature of n triangles spans 2n - 1 in x, 1 in z and nothing in y: its diameter is
    // sqrt((2n - 1)^2 + 1).
    const auto diameter = [](int n) { return std::sqrt((2.0 * n - 1) * (2.0 * n - 1) + 1); };
    struct Case {
        const char* name;
        std::vector<FeatureSpec> left, right;
        bool reduced;
        std::size_t featuresLeft;
        double droppedDiameter;
    };
    const std::vector<Case> cases = {
        // Twelve features of 1324 or 1323 triangles.
        {"exactly the budget", features(1, 6, 7943, 0), features(7, 6, 7943, 1e5), false, 12, 0},
        // The smallest element alone takes the sum past the budget: the last of 1323 triangles.
        {"one triangle over", features(1, 6, 7944, 0), features(7, 6, 7943, 1e5), true, 11, diameter(1323)},
        {"a lone oversized element", {{1, 16000, 0}}, {{2, 10, -100}}, true, 1, diameter(10)},
        {"a lone oversized element alone", {{1, 16000, 0}}, {}, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerFixture f;
        TreeNode root(&f.store());
        root.attachChild(f.leaf(c.left));
        if (!c.right.empty())
            root.attachChild(f.leaf(c.right));
        i3s::mergeChildContent(root);
        if (!c.reduced) {
            EXPECT_EQ(root.featureData->mesh->computeLayout().bufferSize(), 2097152u);
        }
        i3s::reduceContent(root);
        const i3s::FeatureData& data = *root.featureData;
        EXPECT_EQ(data.reduced, c.reduced);
        EXPECT_EQ(data.mesh->features.size(), c.featuresLeft);
        EXPECT_DOUBLE_EQ(data.droppedDiameter, c.droppedDiameter);
        // The largest element, feature 1's (element 10), always stays; the dropped diameter over
        // 45 is the error.
        const auto after = data.mesh->getElements();
        EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const auto& e) { return e.elementId == 10; }));
        EXPECT_DOUBLE_EQ(i3s::geometricError(root), c.droppedDiameter / 45);
        // The attribute storage loses the dropped features with them.
        EXPECT_EQ(f.store().getAttributeManager().collectFeatureIds(*root.attributes).size(), c.featuresLeft);
    }
}

TEST(I3SLevelOfDetail, MaxDepthPrunesRedundantSubtreesFromItsLevelOn) {
    codecstest::Library library;
    LayerFixture f(2);
    TreeNode root(&f.store());
    auto inner = std::make_unique<TreeNode>(&f.store());
    inner->attachChild(f.leaf({{1, 2, 0}}));
    inner->attachChild(f.leaf({{2, 2, 10}}));
    root.attachChild(std::move(inner));
    root.attachChild(f.leaf({{3, 2, 20}}));
    i3s::finalise(root);
    // Level 2 holds its children's complete geometry and loses them; level 1 keeps its own.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_TRUE(root.children[0]->children.empty());
    EXPECT_EQ(root.children[0]->featureData->mesh->features.size(), 2u);
    EXPECT_EQ(root.featureData->mesh->features.size(), 3u);

    // A reduced node below keeps the subtree, though the level-2 node itself is not reduced.
    LayerFixture g(2);
    TreeNode top(&g.store());
    auto middle = std::make_unique<TreeNode>(&g.store());
    auto lower = std::make_unique<TreeNode>(&g.store());
    lower->attachChild(g.leaf({{1, 15000, 0}}));
    lower->attachChild(g.leaf({{2, 1000, -3000}}));
    middle->attachChild(std::move(lower));
    top.attachChild(std::move(middle));
    i3s::finalise(top);
    ASSERT_EQ(top.children.size(), 1u);
    const TreeNode& kept = *top.children[0];
    EXPECT_FALSE(kept.featureData->reduced);
    ASSERT_EQ(kept.children.size(), 1u);
    EXPECT_TRUE(kept.children[0]->featureData->reduced);
    EXPECT_EQ(kept.children[0]->children.size(), 2u);
}

TEST(I3SLevelOfDetail, TheLargestChildGivesTheFlagsAndEveryChildItsContent) {
    codecstest::Library library;
    for (const bool glassLarger : {true, false}) {
        SCOPED_TRACE(glassLarger);
        LayerFixture f;
        const auto glass = codecstest::material(L"glass", [](moxx::MaterialBuilder& b) { b.opacity(0.5); });
        TreeNode root(&f.store());
        root.attachChild(f.leaf({{1, 2, 0}}, glass));
        // An empty child (no content at all) is passed over.
        root.attachChild(std::make_unique<TreeNode>(&f.store()));
        root.attachChild(f.leaf({{2, 2, 100}}));
        // Flat meshes have no volume: the larger child gets some height.
        root.children[glassLarger ? 0 : 2]->box.add(0, 10, 0);
        const std::uint64_t before = f.store().nextResourceId;
        i3s::mergeChildContent(root);
        ASSERT_TRUE(root.sharedResource && root.sharedResource->material);
        const i3s::MaterialDefinition& d = *root.sharedResource->material;
        EXPECT_EQ(d.semiTransparent, glassLarger);
        EXPECT_EQ(d.blend, glassLarger);
        EXPECT_EQ(d.id, before + 1);
        EXPECT_EQ(d.node, &root);
        EXPECT_EQ(d.materialCount(), 2u);
        EXPECT_EQ(root.featureData->mesh->features.size(), 2u);
        EXPECT_EQ(root.featureData->mesh->owner, &root);
        // Inner copies do not share the children's meshes.
        EXPECT_NE(root.featureData->mesh, root.children[0]->featureData->mesh);
        EXPECT_EQ(f.store().getAttributeManager().collectFeatureIds(*root.attributes), (std::set<std::uint64_t>{1, 2}));
        EXPECT_EQ(i3s::getTexelSize(*root.children[1]), 0.0); // no shared resource
    }
}

TEST(I3SLevelOfDetail, IntermediateLevels) {
    codecstest::Library library;
    struct Case {
        const char* name;
        double parentFloor;
        double childFloor;
        std::size_t inserted;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"eight times the detail", 8, 1, 2},
        {"twice the detail", 2, 1, 0},
        {"no error below: infinite detail", 8, 0, 0},
        {"no detail above: an infinite ratio", inf, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerFixture f;
        TreeNode root(&f.store());
        root.attachChild(std::make_unique<TreeNode>(&f.store()));
        root.children[0]->attachChild(f.leaf({{1, 2, 0}}));
        root.errorFloor = c.parentFloor;
        root.children[0]->errorFloor = c.childFloor;
        i3s::finalise(root);
        std::size_t depth = 0;
        TreeNode* n = &root;
        std::vector<double> floors;
        while (!n->children.empty()) {
            n = n->children[0].get();
            floors.push_back(n->errorFloor);
            ++depth;
            EXPECT_EQ(n->level, depth + 1);
            EXPECT_TRUE(n->featureData);
        }
        EXPECT_EQ(depth, 2 + c.inserted);
        if (c.inserted == 2) {
            // Floors grow by g = 2 per level towards the root: g / e(C) of the node below.
            EXPECT_EQ(floors, (std::vector<double>{4, 2, 1, 0}));
            EXPECT_EQ(root.children[0]->parent, &root);
            EXPECT_EQ(root.children[0]->featureData->mesh->features.size(), 1u);
        }
    }
    // A NaN detail in the parent (its dropped diameter) gives no level count: nothing inserted.
    LayerFixture f;
    TreeNode root(&f.store());
    root.attachChild(f.leaf({{1, 2, 0}}));
    i3s::mergeChildContent(root);
    root.featureData->droppedDiameter = std::nan("");
    root.children[0]->errorFloor = 1;
    i3s::insertIntermediateLevels(root);
    EXPECT_TRUE(root.children[0]->children.empty());
}

namespace finaliseinpieces {

// What a finalised node shows of the draws and boxes: its level, box, ids, index and measures,
// and its oriented box once the layer's fitting has run, depth first.
struct NodeTrace {
    std::uint64_t level;
    double box[6];
    double oriented[15];
    std::uint64_t materialId, materialIndex, textureId;
    double texelSize, errorFloor;
    std::size_t children;
    bool operator==(const NodeTrace& o) const {
        return level == o.level && std::memcmp(box, o.box, sizeof box) == 0 &&
               std::memcmp(oriented, o.oriented, sizeof oriented) == 0 && materialId == o.materialId &&
               materialIndex == o.materialIndex && textureId == o.textureId &&
               std::memcmp(&texelSize, &o.texelSize, sizeof texelSize) == 0 && errorFloor == o.errorFloor &&
               children == o.children;
    }
};

std::vector<NodeTrace> trace(const TreeNode& root) {
    std::vector<NodeTrace> out;
    std::vector<const TreeNode*> open{&root};
    while (!open.empty()) {
        const TreeNode* n = open.back();
        open.pop_back();
        NodeTrace t{n->level, {}, {}, 0, 0, 0, n->texelSize, n->errorFloor, n->children.size()};
        for (int a = 0; a < 3; ++a) {
            t.box[a] = n->box.getMin()[a];
            t.box[3 + a] = n->box.getMax()[a];
        }
        const util::OBB<double>& b = n->orientedBox;
        const double oriented[15] = {b.center.x, b.center.y, b.center.z, b.axis0.x, b.axis0.y,
                                     b.axis0.z,  b.axis1.x,  b.axis1.y,  b.axis1.z, b.axis2.x,
                                     b.axis2.y,  b.axis2.z,  b.halfSize.x, b.halfSize.y, b.halfSize.z};
        std::memcpy(t.oriented, oriented, sizeof oriented);
        if (n->sharedResource && n->sharedResource->material) {
            const i3s::MaterialDefinition& m = *n->sharedResource->material;
            t.materialId = m.id;
            t.materialIndex = m.index;
            t.textureId = m.texture ? m.texture->getId() : 0;
        }
        out.push_back(t);
        for (auto c = n->children.rbegin(); c != n->children.rend(); ++c)
            open.push_back(c->get());
    }
    return out;
}

// Five inner nodes of eight subtrees each, in materials of four layer kinds; floors make levels
// inserted inside the subtrees and above them, and one subtree's box reaches past the others.
// Grouped, the inner nodes hang from two nodes between them and the root (three and two).
std::vector<NodeTrace> finalised(moxx::EncodeTasks* tasks, std::uint64_t& resourceIds, bool grouped) {
    LayerFixture f;
    std::vector<std::shared_ptr<moxx::Material>> materials;
    for (int k = 0; k < 4; ++k)
        materials.push_back(codecstest::material(L"m" + std::to_wstring(k), [k](moxx::MaterialBuilder& b) {
            b.setFloat(L"metallic", 0.25 * k);
            if (k % 2 == 1)
                b.setFloat(L"opacity", 0.5);
        }));
    TreeNode root(&f.store());
    root.errorFloor = 64;
    std::vector<std::unique_ptr<TreeNode>> groups;
    for (int g = 0; grouped && g < 2; ++g) {
        groups.push_back(std::make_unique<TreeNode>(&f.store()));
        groups.back()->errorFloor = g == 0 ? 32 : 0;
    }
    std::uint64_t feature = 1;
    for (int a = 0; a < 5; ++a) {
        auto inner = std::make_unique<TreeNode>(&f.store());
        inner->errorFloor = a % 2 == 0 ? 16 : 0;
        for (int b = 0; b < 8; ++b) {
            auto subtree = std::make_unique<TreeNode>(&f.store());
            subtree->errorFloor = b % 3 == 0 ? 8 : 0;
            for (int leaf = 0; leaf < 1 + b % 2; ++leaf) {
                const double x = 100.0 * feature + (a == 4 && b == 7 ? 5000.0 : 0.0);
                auto node = f.leaf({{feature, 2 + (a + b + leaf) % 3, x, true}}, materials[(a + b + leaf) % 4]);
                node->errorFloor = b % 3 == 0 ? 1 : 0;
                subtree->attachChild(std::move(node));
                ++feature;
            }
            inner->attachChild(std::move(subtree));
        }
        if (grouped)
            groups[a < 3 ? 0 : 1]->attachChild(std::move(inner));
        else
            root.attachChild(std::move(inner));
    }
    for (auto& group : groups)
        root.attachChild(std::move(group));
    if (tasks != nullptr)
        i3s::finalise(root, tasks);
    else
        i3s::finalise(root);
    i3s::fitNodeBoxes(root, nullptr);
    resourceIds = f.store().nextResourceId;
    return trace(root);
}

// The pieces' subtrees, and the nodes above them as their children are done.
TEST(I3SLevelOfDetail, SubtreesFinalisedInPiecesDrawAsOneWalk) {
    codecstest::Library library;
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "flat");
        std::uint64_t serialIds = 0;
        const std::vector<NodeTrace> serial = finalised(nullptr, serialIds, grouped);
        // Levels were inserted and the layer kinds drawn, or the walk would show nothing.
        ASSERT_GT(serial.size(), 5u + 40u + 60u);
        EXPECT_GT(serialIds, serial.size());
        std::set<std::uint64_t> indices;
        for (const NodeTrace& t : serial)
            indices.insert(t.materialIndex);
        EXPECT_GE(indices.size(), 3u);
        codecstest::BackwardTasks backward;
        codecstest::ThreadedTasks threaded;
        // Started pieces also fit the subtrees' boxes.
        codecstest::StartingTasks starting;
        codecstest::ThreadsStartingTasks threadsStarting(3);
        for (moxx::EncodeTasks* tasks :
             {static_cast<moxx::EncodeTasks*>(&backward), static_cast<moxx::EncodeTasks*>(&threaded),
              static_cast<moxx::EncodeTasks*>(&starting), static_cast<moxx::EncodeTasks*>(&threadsStarting)}) {
            std::uint64_t ids = 0;
            EXPECT_TRUE(finalised(tasks, ids, grouped) == serial);
            EXPECT_EQ(ids, serialIds);
        }
        // One run for the pieces, which go on with the nodes above them.
        EXPECT_EQ(backward.runs, 1);
        EXPECT_EQ(starting.starts, 1);
        EXPECT_EQ(starting.runs, 0);
    }
}

} // namespace finaliseinpieces

} // namespace
