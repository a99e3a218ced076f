// Merge records, hole lists written from maps, and the repeat check.
#include "../mesh/MeshTestSupport.h"
#include "util/mesh/FaceIndexMap.h"
#include "util/mesh/IndexLists.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using util::FaceIndexMap;

TEST(FaceIndexMap, ResolveFollowsMergeChains) {
    FaceIndexMap map;
    Mesh::IndexList out;
    map.resolve(4, out);
    EXPECT_EQ(out, Mesh::IndexList{4});
    map.add(3, 5);
    map.add(5, 7);
    map.add(5, 8);
    out.clear();
    map.resolve(3, out);
    EXPECT_EQ(out, (Mesh::IndexList{7, 8}));
}

// A chain as long as a large footprint's face count and a cycle: neither may exhaust the stack or
// loop.
TEST(FaceIndexMap, ResolveOfLongChainsAndCyclesEnds) {
    FaceIndexMap chain;
    const std::uint32_t n = 1000000;
    for (std::uint32_t f = 0; f < n; ++f)
        chain.add(f, f + 1);
    Mesh::IndexList out;
    chain.resolve(0, out);
    EXPECT_EQ(out, Mesh::IndexList{n});
    FaceIndexMap cycle;
    cycle.add(1, 2);
    cycle.add(2, 1);
    cycle.add(2, 9);
    out.clear();
    cycle.resolve(1, out);
    EXPECT_EQ(out, Mesh::IndexList{9});
}

TEST(FaceIndexMap, HoleListsAndRepeats) {
    Mesh::HoleMap map(Mesh::IndexList{});
    map.holesOfFace[2] = {5, 6};
    map.holesOfFace[0] = {4};
    Mesh::IndexList list;
    map.toHoleList(list);
    EXPECT_EQ(list, (Mesh::IndexList{0, 4, Mesh::HOLE_END, 2, 5, 6, Mesh::HOLE_END}));
    EXPECT_TRUE(util::allDistinct({}));
    EXPECT_FALSE(util::allDistinct({3, 1, 3}));
}

TEST(FaceIndexMap, RemapHoleListAfterASplit) {
    // Outer face 0 (4 x 2) split into faces 3 (left half) and 4 (right half); hole 1 lies in the
    // left half, hole 2 in the right one.
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0.5f, 0.5f, 0}, {0.5f, 1, 0}, {1, 1, 0},
                     {3, 0.5f, 0}, {3, 1, 0}, {3.5f, 1, 0}, {2, 0, 0}, {2, 2, 0}},
                    {face({0, 1, 2, 3}), face({4, 5, 6}), face({7, 8, 9}), face({0, 10, 11, 3}), face({10, 1, 2, 11})});
    const Mesh::IndexList old{0, 1, 2, Mesh::HOLE_END};
    FaceIndexMap none;
    Mesh::IndexList same;
    none.remapHoleList(old, m.vertices, m.faces, same);
    EXPECT_EQ(same, old);
    FaceIndexMap split;
    split.add(0, 3);
    split.add(0, 4);
    Mesh::IndexList remapped;
    split.remapHoleList(old, m.vertices, m.faces, remapped);
    EXPECT_EQ(remapped, (Mesh::IndexList{3, 1, Mesh::HOLE_END, 4, 2, Mesh::HOLE_END}));
}

} // namespace
