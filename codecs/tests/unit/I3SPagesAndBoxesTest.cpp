/*
 * Checks how a tree's nodes are spread over pages of at most 64, and how an oriented box is fitted
 * around points. The paging tests build trees from bare nodes with a null store, since only the
 * tree's shape matters there, then run the assignment before reading the pages. The box tests go
 * from degenerate sets with known answers over one rotated box to seeded random clouds, for which
 * only general properties can be checked. Fixed seeds make every run see the same trees and
 * clouds.
 */
#include "i3s/NodePager.h"
#include "i3s/OrientedBoxFit.h"
#include "i3s/TreeNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

using i3s::TreeNode;

// Returns the parent's first child, so calls can be nested: the inner call makes the siblings and
// the outer one widens the first of them. With n = 0 it returns null, so an inner call needs at
// least one child.
TreeNode* addChildren(TreeNode& parent, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        parent.attachChild(std::make_unique<TreeNode>(nullptr));
    return n > 0 ? parent.children.front().get() : nullptr;
}

// Page sizes, and where a node landed: (page, position).
std::vector<std::size_t> pageSizes(const i3s::NodePager& pager) {
    std::vector<std::size_t> sizes;
    for (const auto& page : pager.getPages())
        sizes.push_back(page.nodes.size());
    return sizes;
}

TEST(I3SNodePages, TheCasesOfPlacement) {
    struct Case {
        const char* name;
        std::function<void(TreeNode&)> build;
        std::vector<std::size_t> sizes;
    };
    // The sizes follow from 64 nodes per page. With 64 children, the root and 63 of them fill page
    // 0 and one spills over. A wide node behind the root and two children finds 61 free places,
    // leaving 70 - 61 = 9. Behind the root and 60 children only 3 places are free, so its children
    // start a new page and split into 64 and 6. Of two families of 40, the first brings page 0 to
    // 3 + 40 = 43 and the second, which would need 83 places, moves on whole.
    const std::vector<Case> cases = {
        {"root alone", [](TreeNode&) {}, {1}},
        {"63 children", [](TreeNode& r) { addChildren(r, 63); }, {64}},
        {"64 children", [](TreeNode& r) { addChildren(r, 64); }, {64, 1}},
        {"wide node, room before", [](TreeNode& r) { addChildren(*addChildren(r, 2), 70); }, {64, 9}},
        {"wide node, no room before", [](TreeNode& r) { addChildren(*addChildren(r, 60), 70); }, {61, 64, 6}},
        {"two siblings of 40",
         [](TreeNode& r) {
             addChildren(r, 2);
             addChildren(*r.children[0], 40);
             addChildren(*r.children[1], 40);
         },
         {43, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeNode root(nullptr);
        c.build(root);
        // The pages hold pointers to the tree's own nodes, so the tree must stay alive and
        // unchanged while they are read.
        i3s::NodePager pager(&root);
        pager.assignNodePages();
        EXPECT_EQ(pageSizes(pager), c.sizes);
        EXPECT_EQ(pager.getPages().front().nodes.front(), &root);
    }
    // The first 61 children of the wide node fill the page before; the rest follow.
    TreeNode root(nullptr);
    TreeNode* wide = addChildren(*addChildren(root, 2), 70);
    (void)wide;
    i3s::NodePager pager(&root);
    pager.assignNodePages();
    // Positions 0 to 2 hold the root and its two children, so the first grandchild is at 3. The
    // last of the 70, index 69, is the ninth on page 1, at position 8.
    EXPECT_EQ(pager.getPages()[0].nodes[3], root.children[0]->children[0].get());
    EXPECT_EQ(pager.getPages()[1].nodes[8], root.children[0]->children[69].get());
}

void collect(TreeNode& node, std::vector<TreeNode*>& out) {
    out.push_back(&node);
    for (const auto& c : node.children)
        collect(*c, out);
}

TEST(I3SNodePages, RandomTreesPlaceEveryNodeOnceAndKeepSiblingsTogether) {
    std::mt19937 random(11);
    for (int tree = 0; tree < 200; ++tree) {
        SCOPED_TRACE(tree);
        TreeNode root(nullptr);
        std::vector<TreeNode*> nodes{&root};
        const std::size_t target = 1 + random() % 1000;
        // Bursts of siblings, some wider than a page.
        while (nodes.size() < target) {
            // A parent can be drawn more than once, so a family may also grow wider than a page
            // over several bursts.
            TreeNode* parent = nodes[random() % nodes.size()];
            const std::size_t n = std::min<std::size_t>(target - nodes.size(), 1 + random() % (random() % 4 == 0 ? 90 : 12));
            for (std::size_t i = 0; i < n; ++i) {
                parent->attachChild(std::make_unique<TreeNode>(nullptr));
                nodes.push_back(parent->children.back().get());
            }
        }
        i3s::NodePager pager(&root);
        pager.assignNodePages();
        // A failed insertion below means that a node was placed twice; the later comparison of
        // sizes with the walked tree shows that none was left out.
        std::map<const TreeNode*, std::size_t> pageOf;
        for (std::size_t p = 0; p < pager.getPages().size(); ++p) {
            const auto& page = pager.getPages()[p];
            EXPECT_EQ(page.index, p);
            EXPECT_LE(page.nodes.size(), 64u);
            EXPECT_FALSE(page.nodes.empty());
            for (const TreeNode* n : page.nodes)
                EXPECT_TRUE(pageOf.emplace(n, p).second);
        }
        std::vector<TreeNode*> all;
        collect(root, all);
        ASSERT_EQ(pageOf.size(), all.size());
        // The root's children follow the root on page 0 and spill over from the 64th on.
        for (TreeNode* n : all) {
            // Families that can't stay together are skipped: those wider than a page, and a root
            // with 64 children, which would need 65 places along with itself. Leaves have no
            // family to check.
            if ((n == &root && n->children.size() >= 64) || n->children.empty() || n->children.size() > 64)
                continue;
            std::set<std::size_t> pages;
            for (const auto& c : n->children)
                pages.insert(pageOf.at(c.get()));
            EXPECT_EQ(pages.size(), 1u);
        }
    }
}

using V = util::Vector3<double>;

double dot(const V& a, const V& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V cross(const V& a, const V& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Points are flat x, y, z triples, so the count is a third of the size; an empty vector asks for a
// fit of zero points.
i3s::FittedBox fit(const std::vector<double>& points) {
    i3s::FittedBox box;
    i3s::fitOrientedBox(points.data(), static_cast<std::int32_t>(points.size() / 3), box);
    return box;
}

void expectVector(const V& a, const V& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The axes are compared with a tolerance of zero: the fallback must give the exact world axes, not
// a computed approximation.
void expectAxisAligned(const i3s::FittedBox& box, const V& center, const V& half) {
    expectVector(box.axes[0], {1, 0, 0}, 0);
    expectVector(box.axes[1], {0, 1, 0}, 0);
    expectVector(box.axes[2], {0, 0, 1}, 0);
    expectVector(box.center, center);
    expectVector(box.halfExtents, half);
}

TEST(I3SOrientedBox, DegenerateSetsFallBack) {
    expectAxisAligned(fit({}), {0, 0, 0}, {0, 0, 0});
    expectAxisAligned(fit({1, 2, 3}), {1, 2, 3}, {0, 0, 0});
    // The pair is only 0.0005 apart, too close for the line case tested below, so it gets the
    // world axes and half that distance as its extent.
    expectAxisAligned(fit({1, 2, 3, 1.0005, 2, 3}), {1.00025, 2, 3}, {0.00025, 0, 0});
    std::vector<double> cube;
    for (int i = 0; i < 8; ++i)
        cube.insert(cube.end(), {double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    expectAxisAligned(fit(cube), {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5});

    // Two points far enough apart: the line case, axis 0 from the pair's maximum to its minimum.
    const i3s::FittedBox line = fit({0, 0, 0, 3, 4, 0});
    // From (3, 4, 0) to the origin is (-3, -4, 0) with length 5, which gives the direction (-0.6,
    // -0.8, 0) and a half extent of 2.5 along it.
    expectVector(line.axes[0], {-0.6, -0.8, 0});
    expectVector(line.halfExtents, {2.5, 0, 0});
    expectVector(line.center, {1.5, 2, 0});
}

TEST(I3SOrientedBox, ARotatedBoxIsFoundExactly) {
    // The corners of a box with half sizes 5, 2 and 1 are turned by 30 degrees about y and moved
    // to (10, -3, 7).
    const double a = 30 * M_PI / 180, c = std::cos(a), s = std::sin(a);
    std::vector<double> points;
    for (int i = 0; i < 8; ++i) {
        const double x = (i & 1 ? 5 : -5), y = (i & 2 ? 2 : -2), z = (i & 4 ? 1 : -1);
        points.insert(points.end(), {c * x + s * z + 10, y - 3, -s * x + c * z + 7});
    }
    const i3s::FittedBox box = fit(points);
    std::vector<double> half{box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    // Sorted because the test doesn't prescribe which axis carries which extent.
    std::sort(half.begin(), half.end());
    EXPECT_NEAR(half[0], 1, 1e-9);
    EXPECT_NEAR(half[1], 2, 1e-9);
    EXPECT_NEAR(half[2], 5, 1e-9);
    expectVector(box.center, {10, -3, 7}, 1e-9);
}

// An eighth of the box's surface area, computed from half extents: for 1, 2 and 5 it is 17, and
// the area is 136.
double quality(const V& half) {
    return half.x * half.y + half.x * half.z + half.y * half.z;
}

TEST(I3SOrientedBox, SeededCloudsAreEnclosedByRightHandedBoxesNoWorseThanAxisAligned) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int cloud = 0; cloud < 1000; ++cloud) {
        SCOPED_TRACE(cloud);
        // A stretched, turned and moved cloud; sometimes flat, sometimes exactly 14 or 15 points.
        const std::size_t n = cloud % 3 == 0 ? 14 + cloud % 2 : 3 + random() % 200;
        const V stretch{1 + 9 * std::fabs(unit(random)), 1 + 4 * std::fabs(unit(random)),
                        cloud % 7 == 0 ? 0.0 : std::fabs(unit(random))};
        V axis{unit(random), unit(random), unit(random)};
        // The rotation formula below holds only for an axis of unit length.
        axis = axis * (1 / axis.length());
        const double angle = M_PI * unit(random);
        const double ca = std::cos(angle), sa = std::sin(angle);
        std::vector<double> points;
        for (std::size_t i = 0; i < n; ++i) {
            const V p{stretch.x * unit(random), stretch.y * unit(random), stretch.z * unit(random)};
            // Rodrigues' rotation of p about the axis by the angle; it keeps lengths, so the
            // cloud's shape is unchanged.
            const V r = p * ca + cross(axis, p) * sa + axis * (dot(axis, p) * (1 - ca));
            points.insert(points.end(), {r.x + 100, r.y - 50, r.z + 3});
        }
        const i3s::FittedBox box = fit(points);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(box.axes[i].length(), 1.0, 1e-9);
            EXPECT_NEAR(dot(box.axes[i], box.axes[(i + 1) % 3]), 0.0, 1e-9);
        }
        // Unit length and right angles would also hold for a mirrored set of axes; the cross
        // product rules that out.
        expectVector(cross(box.axes[0], box.axes[1]), box.axes[2], 1e-9);
        V lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (std::size_t i = 0; i < n; ++i) {
            const V p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
            // A point is inside when its offset from the centre, projected on each axis, stays
            // within that axis's half extent, apart from rounding.
            const V d = p - box.center;
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(std::fabs(dot(d, box.axes[k])), box.halfExtents[k] + 1e-9);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        // The axis-aligned bounds are always a valid answer, so the fitted box must not have a
        // larger surface than they do.
        EXPECT_LE(quality(box.halfExtents), quality((hi - lo) * 0.5) + 1e-9);
    }
}

} // namespace
