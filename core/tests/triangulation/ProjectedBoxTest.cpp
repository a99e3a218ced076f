/*
 * Checks the boxes made from a polygon projected along one axis, for the whole polygon and for its
 * single edges, which go into an octree keyed by the pair of vertex indices. The last argument of
 * both calls is the axis that is dropped. Entries are read back by extraction, which empties the
 * octree, so the next case can use it again.
 */
#include "util/meshops/ProjectedPolygonBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using util::AABB;
using util::Mesh;
using V3 = util::Vector3<float>;

// The margin on every side of a box. It has to equal the one the tested functions add, as the
// expected corners are compared exactly.
constexpr float M = 8e-4f;

util::EdgeBoxOctree octreeFor(const AABB<float>& b) {
    V3 centre((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2);
    return util::EdgeBoxOctree(2, centre, 2.f);
}

std::vector<util::EdgeBoxOctree::Entry> entriesOf(util::EdgeBoxOctree& octree) {
    return octree.extractEntries();
}

TEST(ProjectedBoxes, UnitSquareAndItsEdges) {
    const Mesh::VertexList v{{0, 0, 5}, {1, 0, -3}, {1, 1, 0}, {0, 1, 2}};
    const Mesh::Polygon square(Mesh::IndexList{0, 1, 2, 3});
    AABB<float> box;
    util::extendProjectedPolygonBox(box, v, square, 2);
    // On the dropped axis every box spans the margin only, whatever the corners' z.
    EXPECT_EQ(box.min, V3(-M, -M, -M));
    EXPECT_EQ(box.max, V3(1 + M, 1 + M, M));

    util::EdgeBoxOctree octree = octreeFor(box);
    util::addProjectedPolygonEdges(octree, v, square, 2);
    auto entries = entriesOf(octree);
    ASSERT_EQ(entries.size(), 4u);
    // The keys differ in their first index, so this sort gives the edges in corner order, with (3,
    // 0) last.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    EXPECT_EQ(entries[0].key, std::make_pair(0u, 1u));
    EXPECT_EQ(entries[0].box.min, V3(-M, -M, -M));
    EXPECT_EQ(entries[0].box.max, V3(1 + M, M, M));
    // The closing edge runs from the last corner to the first.
    EXPECT_EQ(entries[3].key, std::make_pair(3u, 0u));
    // An edge's box must not leave the polygon's box, so that an octree sized for the polygon has
    // room for its edges.
    for (const auto& e : entries)
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(e.box.min[a], box.min[a]);
            EXPECT_LE(e.box.max[a], box.max[a]);
        }
}

TEST(ProjectedBoxes, ShortPolygonsAndEmptyBoxes) {
    const Mesh::VertexList v{{2, 3, 4}, {5, 6, 7}};
    AABB<float> empty;
    util::extendProjectedPolygonBox(empty, v, Mesh::Polygon(), 0);
    // A box without points is inverted, its minimum above its maximum, so the first corner added
    // sets both.
    EXPECT_EQ(empty.min, V3(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::max()));
    EXPECT_EQ(empty.max, -empty.min);

    util::EdgeBoxOctree octree(2, V3(0, 0, 0), 10.f);
    util::addProjectedPolygonEdges(octree, v, Mesh::Polygon(), 0);
    EXPECT_TRUE(entriesOf(octree).empty());

    // One corner: the edge (a, a), the vertex widened on the two kept axes.
    util::addProjectedPolygonEdges(octree, v, Mesh::Polygon(Mesh::IndexList{1}), 0);
    auto one = entriesOf(octree);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].key, std::make_pair(1u, 1u));
    EXPECT_EQ(one[0].box.min, V3(-M, 6 - M, 7 - M));
    EXPECT_EQ(one[0].box.max, V3(M, 6 + M, 7 + M));

    // Two corners: both directions, in corner order, with equal boxes.
    octree = util::EdgeBoxOctree(1, V3(0, 0, 0), 10.f);
    util::addProjectedPolygonEdges(octree, v, Mesh::Polygon(Mesh::IndexList{0, 1}), 1);
    auto two = entriesOf(octree);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].key, std::make_pair(0u, 1u));
    EXPECT_EQ(two[1].key, std::make_pair(1u, 0u));
    EXPECT_EQ(two[0].box.min, two[1].box.min);
    EXPECT_EQ(two[0].box.max, two[1].box.max);
    EXPECT_EQ(two[0].box.min, V3(2 - M, -M, 4 - M));

    // A filled box is extended, and every call adds the margin again.
    AABB<float> twice;
    util::extendProjectedPolygonBox(twice, v, Mesh::Polygon(Mesh::IndexList{0}), 1);
    util::extendProjectedPolygonBox(twice, v, Mesh::Polygon(Mesh::IndexList{0}), 1);
    // 2 becomes 2 - M, which stays the smaller value on the second call and loses M once more;
    // subtracting in two steps repeats the rounding.
    EXPECT_EQ(twice.min.x, 2 - M - M);
    EXPECT_EQ(twice.max.z, 4 + M + M);
}

} // namespace
