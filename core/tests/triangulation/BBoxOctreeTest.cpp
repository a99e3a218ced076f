/*
 * Checks the bounding-box octree on small boxes whose node can be worked out by hand, and against
 * a plain scan of random boxes. A box is compared with the centre planes of a node: it goes down
 * while it fits one side on all three axes and stays where it crosses a plane or the depth ends.
 * Node 0 is the root and child k of node n is 8 * n + k + 1, which the expected numbers use.
 * Extraction empties the tree, so counts and nodes are read before it.
 */
#include "util/mesh/BBoxOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Octree = util::BBoxOctree<unsigned int, float>;
using Box = util::AABB<float>;
using V3 = util::Vector3<float>;

Box box(float x0, float y0, float z0, float x1, float y1, float z1) {
    Box b;
    b.min = {x0, y0, z0};
    b.max = {x1, y1, z1};
    return b;
}

// Intervals are closed: boxes that only share a face, edge or corner meet, so [0, 1] and [1, 2]
// overlap on an axis. A box of a single point works too.
bool overlaps(const Box& a, const Box& b) {
    for (int k = 0; k < 3; ++k)
        if (a.min[k] > b.max[k] || b.min[k] > a.max[k])
            return false;
    return true;
}

// Keys of the entries that queryBox's nodes hold and whose boxes meet q, sorted.
std::vector<unsigned> query(const Octree& octree, const Box& q) {
    std::vector<unsigned> keys;
    // queryBox gives candidate nodes, so each entry is still tested against q. Keys are not made
    // unique: a node returned twice would show up as a repeated key.
    for (std::uint32_t n : octree.queryBox(0, 0, octree.getCenter(), octree.getHalfSize(), q))
        for (const auto& e : octree.findNode(n)->entries)
            if (overlaps(e.box, q))
                keys.push_back(e.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(BBoxOctree, BoxesTouchingACentrePlaneGoToTheirSide) {
    Octree::CNull none;
    Octree two(2, V3(0, 0, 0), 8.f);
    // Maximum on the centre planes: the lower octant 0 (node 1); minimum on them: octant 7.
    EXPECT_EQ(two.locate(box(-3, -3, -3, 0, 0, 0), none), 1u);
    EXPECT_EQ(two.locate(box(0, 0, 0, 3, 3, 3), none), 8u);
    // Upper in x only: octant 1.
    EXPECT_EQ(two.locate(box(3, -3, -3, 5, -1, -1), none), 2u);
    // Crossing a centre plane keeps the box in the node.
    EXPECT_EQ(two.locate(box(-1, 1, 1, 1, 2, 2), none), 0u);

    // One level further down the child's own planes decide: (-8..-4) touches the plane at -4
    // with its maximum, (-4..-3) with its minimum.
    Octree three(3, V3(0, 0, 0), 8.f);
    EXPECT_EQ(three.locate(box(-8, -8, -8, -4, -4, -4), none), 8u * 1 + 0 + 1);
    EXPECT_EQ(three.locate(box(-4, -4, -4, -3, -3, -3), none), 8u * 1 + 7 + 1);
    EXPECT_EQ(three.locate(box(-5, -5, -5, -3, -3, -3), none), 1u);
    // With depth 1 there are no children, so a box that would fit octant 7 stays in the root.
    Octree flat(1, V3(0, 0, 0), 8.f);
    EXPECT_EQ(flat.locate(box(1, 1, 1, 2, 2, 2), none), 0u);
}

TEST(BBoxOctree, InsertCountsEveryNodeOnThePath) {
    Octree octree(3, V3(0, 0, 0), 8.f);
    octree.insert(box(1, 1, 1, 2, 2, 2), 5);
    octree.insert(box(-1, 1, 1, 1, 2, 2), 6);
    EXPECT_EQ(octree.findNode(0)->count, 2u);
    // The box 1..2 lies above the root's planes (octant 7, node 8) and below that child's planes
    // at 4 (octant 0), which gives 8 * 8 + 0 + 1 = 65.
    const std::uint32_t child = 8, grandchild = 8 * child + 0 + 1;
    EXPECT_EQ(octree.findNode(child)->count, 1u);
    ASSERT_NE(octree.findNode(grandchild), nullptr);
    EXPECT_EQ(octree.findNode(grandchild)->entries.size(), 1u);
    // Node 8 holds no entry itself and is still listed: occupied means that something lies in or
    // below it.
    EXPECT_EQ(octree.collectOccupiedNodes(0, 0), (std::vector<std::uint32_t>{0, child, grandchild}));

    const auto entries = octree.extractEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, 6u); // the root's entries come first
    EXPECT_EQ(entries[1].key, 5u);
    EXPECT_EQ(octree.findNode(0), nullptr);
    EXPECT_TRUE(octree.collectOccupiedNodes(0, 0).empty());
}

TEST(BBoxOctree, GrowToContainDoublesAndKeepsEveryEntry) {
    Octree octree(4, V3(0, 0, 0), 1.f);
    octree.insert(box(0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f), 1);
    octree.insert(box(-0.9f, -0.9f, -0.9f, -0.5f, -0.5f, -0.5f), 2);
    // This box reaches the cube's face at 1 without passing it, so nothing grows.
    octree.growToContain(box(-0.5f, -0.5f, -0.5f, 1.f, 1.f, 1.f));
    EXPECT_EQ(octree.getHalfSize(), 1.f);
    EXPECT_EQ(octree.getCenter(), V3(0, 0, 0));

    // The union runs from -0.9 to 2.5 (extent 3.4): half size 1 -> 2.
    octree.growToContain(box(2.f, 2.f, 2.f, 2.5f, 2.5f, 2.5f));
    EXPECT_EQ(octree.getHalfSize(), 2.f);
    // The centre is the middle of that union, (-0.9 + 2.5) / 2 = 0.8; counting the old cube from
    // -1 instead of the entries would give 0.75.
    EXPECT_FLOAT_EQ(octree.getCenter().x, 0.8f);
    // Extent 6.9: 2 -> 4.
    octree.growToContain(box(6.f, 0.f, 0.f, 6.f, 0.f, 0.f));
    EXPECT_EQ(octree.getHalfSize(), 4.f);
    // Boxes given to growToContain alone are not entries, so just the two inserted keys come back.
    EXPECT_EQ(query(octree, box(-10, -10, -10, 10, 10, 10)), (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(query(octree, box(0.15f, 0.15f, 0.15f, 0.15f, 0.15f, 0.15f)), (std::vector<unsigned>{1}));
}

TEST(BBoxOctree, QueriesMatchAScanOnRandomBoxes) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-100.f, 100.f);
    std::exponential_distribution<float> size(0.2f);
    std::vector<Box> boxes(20000);
    for (Box& b : boxes) {
        const V3 p(position(random), position(random), position(random));
        b = box(p.x, p.y, p.z, p.x + size(random), p.y + size(random), p.z + size(random));
    }
    // Started too small, so that growing recentres it several times.
    Octree octree(util::octreeDepthForCount(boxes.size()), V3(0, 0, 0), 1.f);
    for (unsigned i = 0; i < boxes.size(); ++i) {
        // Growing comes first, so that the root cube contains the box by the time it is placed.
        octree.growToContain(boxes[i]);
        octree.insert(boxes[i], i);
    }
    for (int q = 0; q < 300; ++q) {
        const V3 p(position(random), position(random), position(random));
        const float s = q % 10 == 0 ? 60.f : size(random) * 3;
        // Also an entry's own box, and a point on an entry's corner (touching counts).
        const V3 corner = boxes[q].max;
        const Box probe = q % 7 == 0   ? boxes[q]
                          : q % 7 == 1 ? box(corner.x, corner.y, corner.z, corner.x, corner.y, corner.z)
                                       : box(p.x, p.y, p.z, p.x + s, p.y + s, p.z + s);
        std::vector<unsigned> expected;
        for (unsigned i = 0; i < boxes.size(); ++i)
            if (overlaps(boxes[i], probe))
                expected.push_back(i);
        EXPECT_EQ(query(octree, probe), expected) << q;
    }
}

TEST(BBoxOctree, WorksWithPairKeysAndDoubles) {
    util::BBoxOctree<std::pair<unsigned, unsigned>, double> octree(2, {0, 0, 0}, 1.0);
    util::AABB<double> b;
    b.min = {0.25, 0.25, 0.25};
    b.max = {0.5, 0.5, 0.5};
    octree.insert(b, {3, 4});
    const auto entries = octree.extractEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, std::make_pair(3u, 4u));
}

} // namespace
