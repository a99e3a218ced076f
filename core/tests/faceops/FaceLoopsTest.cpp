// Loops split off faces that visit a vertex twice, and faces joined along shared runs.
#include "util/meshops/FaceLoops.h"
#include "../mesh/MeshTestSupport.h"
#include "util/NativeStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace meshtest;

std::set<std::uint32_t> cornerSet(const Mesh::Polygon& p) {
    return {p.vertexIndices.begin(), p.vertexIndices.end()};
}

TEST(FaceLoops, BridgeToAnInnerSquareBecomesAHole) {
    // Outer square 0-3 counterclockwise, inner square 4-7 clockwise, the bridge 0-4 walked twice.
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}},
                    {face({0, 1, 2, 3, 0, 4, 5, 6, 7, 4})});
    m.faces[0].normal = {0, 0, 1};
    Mesh::PolygonList holes;
    util::extractAndRemoveHoles(m.vertices, m.faces[0], holes, false);
    EXPECT_EQ(cornerSet(m.faces[0]), (std::set<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 4u);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(cornerSet(holes[0]), (std::set<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(holes[0].vertexIndices.size(), 4u);
    EXPECT_LT(holes[0].normal.z, 0.f);
}

TEST(FaceLoops, TouchingLoopsOfOneOrientation) {
    // A 2 x 2 square and a 1 x 1 square touching at vertex 2, both counterclockwise.
    const Mesh::VertexList v{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}};
    for (bool spikes : {false, true}) {
        SCOPED_TRACE(spikes);
        Mesh m = meshOf(v, {face({0, 1, 2, 4, 5, 6, 2, 3})});
        m.faces[0].normal = {0, 0, 1};
        Mesh::PolygonList holes;
        util::extractAndRemoveHoles(m.vertices, m.faces[0], holes, spikes);
        EXPECT_NEAR(Mesh::computeFaceArea(m.vertices, m.faces[0], m.faces[0].normal), 4.0, 1e-6);
        ASSERT_EQ(holes.size(), 1u);
        EXPECT_EQ(holes[0].vertexIndices.size(), 4u);
        if (spikes) {
            // Loop 1 (the small square) got a copy of the shared vertex, moved 0.0016 into it.
            ASSERT_EQ(m.vertices.size(), 8u);
            EXPECT_EQ(std::count(holes[0].vertexIndices.begin(), holes[0].vertexIndices.end(), 7u), 1);
            EXPECT_NEAR((m.vertices[7] - V3(2, 2, 0)).length(), 0.0016f, 1e-6);
            EXPECT_GT(m.vertices[7].x, 2.f);
            EXPECT_GT(m.vertices[7].y, 2.f);
        } else {
            EXPECT_EQ(m.vertices.size(), 7u);
        }
    }
}

TEST(FaceLoops, SpikeAtTheSharedVertexIsRemovedFirst) {
    // A small loop (2, 4, 5) hangs off vertex 2; at its first visit of vertex 2 the edges from 1
    // and to 4 enclose about 0.3 degrees.
    Mesh m = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2.005f, 1, 0}, {3, 1.5f, 0}},
                    {face({0, 1, 2, 4, 5, 2, 3})});
    m.faces[0].normal = {0, 0, 1};
    Mesh::PolygonList holes;
    util::extractAndRemoveHoles(m.vertices, m.faces[0], holes, true);
    EXPECT_TRUE(holes.empty());
    EXPECT_EQ(m.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 4, 5, 2, 3}));
    // Without spike handling the small loop is split off.
    Mesh plain = meshOf(m.vertices, {face({0, 1, 2, 4, 5, 2, 3})});
    plain.faces[0].normal = {0, 0, 1};
    util::extractAndRemoveHoles(plain.vertices, plain.faces[0], holes, false);
    EXPECT_EQ(holes.size(), 1u);
}

TEST(FaceLoops, MergeAlongSharedRuns) {
    const Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 3, 0}};
    {
        Mesh m = meshOf(v, {face({0, 1, 2, 3}), face({1, 4, 5, 2})});
        util::mergeFacesWithSharedEdge(m.vertices, m.faces[0], m.faces[1], 1);
        EXPECT_EQ(m.faces[0].vertexIndices, (Mesh::IndexList{4, 5, 2, 3, 0, 1}));
        EXPECT_TRUE(m.faces[1].vertexIndices.empty());
        EXPECT_NEAR(m.faces[0].normal.z, 1.f, 1e-6);
    }
    {
        Mesh m = meshOf(v, {face({0, 1, 2, 3}), face({3, 2, 1, 0})});
        util::mergeFacesWithSharedEdge(m.vertices, m.faces[0], m.faces[1], 0);
        EXPECT_TRUE(m.faces[0].vertexIndices.empty());
        EXPECT_TRUE(m.faces[1].vertexIndices.empty());
    }
    {
        Mesh m = meshOf(v, {face({0, 1, 2, 3}), face({2, 5, 6})});
        util::mergeFacesWithSharedEdge(m.vertices, m.faces[0], m.faces[1], 2);
        EXPECT_EQ(m.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
        EXPECT_EQ(m.faces[1].vertexIndices, (Mesh::IndexList{2, 5, 6}));
    }
}

// A face walking up a diagonal chain of unit squares and back visits every shared corner twice.
// Each loop split off is one more step, so the count must not cost native stack: a small thread
// splits a long chain.
TEST(FaceLoops, LongChainsOfTouchingLoopsSplitOnASmallThread) {
    constexpr std::uint32_t squares = 1500;
    Mesh::VertexList v;
    for (std::uint32_t i = 0; i <= squares; ++i)
        v.push_back({float(i), float(i), 0.f}); // the shared corners
    for (std::uint32_t i = 0; i < squares; ++i)
        v.push_back({float(i + 1), float(i), 0.f});
    for (std::uint32_t i = 0; i < squares; ++i)
        v.push_back({float(i), float(i + 1), 0.f});
    Mesh::Polygon chain;
    for (std::uint32_t i = 0; i < squares; ++i)
        chain.vertexIndices.insert(chain.vertexIndices.end(), {i, squares + 1 + i});
    for (std::uint32_t i = squares; i > 0; --i)
        chain.vertexIndices.insert(chain.vertexIndices.end(), {i, 2 * squares + i});
    chain.normal = {0, 0, 1};
    Mesh m = meshOf(v, {chain});
    Mesh::PolygonList holes;
    util::SizedThread worker(std::size_t(128) << 10,
                             [&] { util::extractAndRemoveHoles(m.vertices, m.faces[0], holes, false); });
    worker.join();
    ASSERT_EQ(holes.size(), squares - 1);
    holes.push_back(m.faces[0]);
    std::set<std::uint32_t> corners;
    for (const Mesh::Polygon& loop : holes) {
        ASSERT_EQ(loop.vertexIndices.size(), 4u);
        EXPECT_NEAR(Mesh::computeFaceArea(m.vertices, loop, loop.normal), 1.0, 1e-5);
        corners.insert(loop.vertexIndices.begin(), loop.vertexIndices.end());
    }
    EXPECT_EQ(corners.size(), v.size());
}

TEST(FaceLoops, CornerAngles) {
    const Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    EXPECT_NEAR(util::cornerAngleDegrees(v, 0, 1, 2), 90.f, 1e-4);
    EXPECT_NEAR(util::cornerAngleDegrees(v, 0, 1, 3), 180.f, 1e-4);
}

} // namespace
