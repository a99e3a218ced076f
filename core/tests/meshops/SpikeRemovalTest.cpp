#include "MeshOpsSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace meshops;

namespace {

// An isosceles triangle with the given apex angle (degrees) at corner 1.
Mesh triangleWithApex(double degrees) {
    const double half = degrees * 3.141592653589793 / 360.0;
    const auto x = static_cast<float>(10.0 * std::sin(half)), y = static_cast<float>(10.0 * std::cos(half));
    return meshOf({{-x, -y, 0}, {0, 0, 0}, {x, -y, 0}}, {face({2, 1, 0})});
}

} // namespace

TEST(SpikeRemoval, AngleLimit) {
    struct Case {
        float tolerance;
        double apex;
        std::uint64_t spikes;
    };
    const Case cases[] = {
        {70.f, 58.0, 1},     // tolerances above 59 act as 59
        {70.f, 60.0, 0},     //
        {10.f, 5.0, 1},      //
        {4.f, 5.0, 0},       //
        {-1.f, 0.5, 0},      // negative: nothing
        {0.002f, 0.001, 1},  // the encode-side clean-up's tolerance
        {10.f, 9.99, 1},     // either side of the limit: the search passes over clearly wider
        {10.f, 10.01, 0},    // corners without the exact angle
        {59.f, 58.99, 1},    //
        {59.f, 59.01, 0},    //
        {0.002f, 0.0019, 1}, //
        {0.002f, 0.0021, 0}, //
    };
    for (const Case& c : cases) {
        Mesh m = triangleWithApex(c.apex);
        EXPECT_EQ(m.removeSpikes(c.tolerance), c.spikes) << c.tolerance << " " << c.apex;
        // A triangle that is a spike is emptied and removed with its vertices.
        EXPECT_EQ(m.faces.size(), c.spikes == 0 ? 1u : 0u);
        EXPECT_EQ(m.vertices.size(), c.spikes == 0 ? 3u : 0u);
    }
}

TEST(SpikeRemoval, FoldBackIsRemovedWithTheRepeatedCorner) {
    // A square with a whisker from corner 2 out to vertex 4 and back.
    Mesh m = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {3, 3, 0}}, {face({0, 1, 2, 4, 2, 3})});
    EXPECT_EQ(m.removeSpikes(1.f), 1u);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
    EXPECT_EQ(m.vertices.size(), 4u);
}

TEST(SpikeRemoval, ZeroLengthEdgeIsNeverASpike) {
    // A sliver whose 1-degree tip is doubled in place: both tip corners have a zero-length edge.
    Mesh m = triangleWithApex(1.0);
    m.vertices.push_back(m.vertices[1]);
    m.faces[0] = face({2, 1, 3, 0});
    m.updateFaceNormals();
    EXPECT_EQ(m.removeSpikes(10.f), 0u);
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 4u);
}

TEST(SpikeRemoval, CleanMeshKeepsItsCaches) {
    Mesh m = cube();
    const util::AABB<float>* box = &m.getBoundingBox();
    EXPECT_EQ(m.removeSpikes(10.f), 0u);
    EXPECT_EQ(m.cache.boundingBox.get(), box);
    EXPECT_EQ(m.faces.size(), 6u);
}

TEST(SpikeRemoval, NeighbourOnTheLongerEdgeGetsTheNearerBaseVertex) {
    // Spike triangle (tip 0, far base 1, near base 2) on top of the quad (0, 3, 4, 1), which
    // shares the longer spike edge 0-1.
    Mesh m =
        meshOf({{0, 0, 0}, {4, 0, 0}, {3, 0.05f, 0}, {0, -1, 0}, {4, -1, 0}}, {face({0, 1, 2}), face({0, 3, 4, 1})});
    // Set 0 maps positions to coordinates on the quad; the spike's own coordinates differ, so an
    // inserted corner that copied them would show it.
    m.uvSets[0] = {{0, 0}, {4, 0}, {0, -1}, {4, -1}, {9, 9}, {9, 9}, {9, 9}};
    m.faces[1].uvIndices.edit(0) = {0, 2, 3, 1};
    m.faces[0].uvIndices.edit(0) = {4, 5, 6};

    EXPECT_EQ(m.removeSpikes(2.f), 1u);
    ASSERT_EQ(m.faces.size(), 1u);
    const Mesh::Polygon& quad = m.faces[0];
    ASSERT_EQ(quad.vertexIndices.size(), 5u);
    const std::vector<V3> corners = positionsOf(m, quad);
    const std::vector<V3> expected{{0, 0, 0}, {0, -1, 0}, {4, -1, 0}, {4, 0, 0}, {3, 0.05f, 0}};
    EXPECT_EQ(corners, expected);
    const util::Vector2<float> uv = m.uvSets[0][quad.uvIndices[0][4]];
    EXPECT_NEAR(uv.x, 3.f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.05f, 1e-5f);
}
