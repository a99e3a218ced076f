// The plane frame of a face and the transfer of its normals, texture coordinates and heights onto
// result meshes.
#include "../mesh/MeshTestSupport.h"
#include "util/mesh/PlanarFaceFrame.h"
#include "util/mesh/Triangulator.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using util::PlanarFaceFrame;

// The unit square in the x-y plane facing +z, coordinates equal to x and y in set 0.
Mesh texturedSquare() {
    // Texture coordinates repeat the position, so a test can read the expected value straight off
    // a corner's x and y.
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    return m;
}

// Builds a mesh of one face whose corner i uses vertex i, so corner numbers and vertex numbers
// agree in the checks.
std::unique_ptr<Mesh> resultAt(const Mesh::VertexList& corners) {
    Mesh::IndexList f;
    for (std::uint32_t i = 0; i < corners.size(); ++i)
        f.push_back(i);
    auto m = std::make_unique<Mesh>(meshOf(corners, {Mesh::Polygon(f)}));
    return m;
}

util::Vector2<float> uvOfCorner(const Mesh& m, std::size_t corner) {
    // The face stores indices into the set, so the coordinate is looked up through the corner's
    // index.
    return m.uvSets[0][m.faces[0].uvIndices[0][corner]];
}

TEST(PlanarFaceFrame, FlatFaceWithoutAttributesIsLeftAlone) {
    util::Triangulator t;
    const Mesh plain = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    PlanarFaceFrame frame(t, plain, 0);
    // A flat face with neither normals nor texture coordinates sets no flag, and without a flag no
    // triangle mesh is built.
    EXPECT_EQ(frame.flags, 0);
    EXPECT_FALSE(frame.triangleMesh);
    auto result = resultAt({{0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}, {0.5f, 0.8f, 0}});
    const Mesh* before = result.get();
    util::MeshAttributeTransfer(frame, result);
    // The transfer takes the owning pointer and could put another mesh in it; the unchanged
    // address shows that it did not.
    EXPECT_EQ(result.get(), before);
}

TEST(PlanarFaceFrame, CoordinatesInterpolatedAndExtrapolated) {
    util::Triangulator t;
    // The mesh passed here is a temporary that dies with this statement, so nothing the frame uses
    // later may refer back to it.
    PlanarFaceFrame frame(t, texturedSquare(), 0);
    EXPECT_EQ(frame.flags, PlanarFaceFrame::HasUVs);
    ASSERT_TRUE(frame.triangleMesh);
    // In the frame the face lies in the plane y = 0, although the source square stands in the x-y
    // plane.
    for (const V3& v : *frame.triangleMesh->vertices)
        EXPECT_EQ(v.y, 0.f);
    auto result = resultAt({{0.1f, 0.1f, 0}, {1.2f, 0.1f, 0}, {0.5f, 0.9f, 0}});
    util::MeshAttributeTransfer(frame, result);
    EXPECT_NEAR(uvOfCorner(*result, 0).x, 0.1f, 1e-5);
    EXPECT_NEAR(uvOfCorner(*result, 0).y, 0.1f, 1e-5);
    EXPECT_NEAR(uvOfCorner(*result, 1).x, 1.2f, 1e-5); // beyond the face: extrapolated
    EXPECT_NEAR(uvOfCorner(*result, 2).y, 0.9f, 1e-5);
}

TEST(PlanarFaceFrame, HoleAreasAreCovered) {
    util::Triangulator t;
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}},
                    {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    // Each coordinate is a quarter of the position, on the hole's corners as well as the outer
    // ones.
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}};
    m.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    m.faces[1].uvIndices.edit(0) = {4, 5, 6, 7};
    PlanarFaceFrame frame(t, m, 0);
    // All three corners lie inside the hole, which spans 1 to 3. The quarter rule must still hold
    // there: x = 2 gives 0.5 and x = 2.5 gives 0.625.
    auto result = resultAt({{2, 2, 0}, {2.5f, 2, 0}, {2, 2.5f, 0}});
    util::MeshAttributeTransfer(frame, result);
    EXPECT_NEAR(uvOfCorner(*result, 0).x, 0.5f, 1e-5);
    EXPECT_NEAR(uvOfCorner(*result, 1).x, 0.625f, 1e-5);
}

TEST(PlanarFaceFrame, HeightsComeBackInHorizontalMode) {
    util::Triangulator t;
    // A roof plane y = x over the unit square of the x-z plane.
    const Mesh roof = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1, 1, 0}}, {face({0, 1, 2, 3})});
    // The last argument selects the horizontal mode. The slanted roof then asks for its heights
    // back, and as it has no other attributes Reproject is the only flag.
    PlanarFaceFrame frame(t, roof, 1);
    EXPECT_EQ(frame.flags, PlanarFaceFrame::Reproject);
    // The result comes in flat at y = 0; the transfer lifts each corner to the roof, where y = x,
    // and leaves x alone.
    auto result = resultAt({{0.5f, 0, 0.5f}, {0.5f, 0, 0.8f}, {0.8f, 0, 0.8f}});
    util::MeshAttributeTransfer(frame, result);
    EXPECT_NEAR(result->vertices[0].y, 0.5f, 1e-5);
    EXPECT_NEAR(result->vertices[2].y, 0.8f, 1e-5);
    EXPECT_NEAR(result->vertices[2].x, 0.8f, 1e-5);
}

TEST(PlanarFaceFrame, TiltedHoleAsksForHeights) {
    util::Triangulator t;
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0.1f}, {3, 3, 0.1f}, {3, 1, 0}},
                    {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    // The outer face is flat, but two hole corners sit 0.1 above its plane, and that alone must
    // raise the flag.
    EXPECT_NE(PlanarFaceFrame(t, m, 0).flags & PlanarFaceFrame::Reproject, 0);
}

TEST(PlanarFaceFrame, EqualCornersShareOneNormal) {
    util::Triangulator t;
    Mesh m = texturedSquare();
    // Corners 0 and 3 (x = 0) point along +z, corners 1 and 2 (x = 1) lean towards y, so a blended
    // normal depends on x alone.
    m.normals = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, {0, 0, 1}};
    m.faces[0].normalIndices = {0, 1, 2, 3};
    PlanarFaceFrame frame(t, m, 0);
    // Vertices 0 and 4 share a position but have different numbers, so sharing their normal has to
    // come from equal values, not equal vertex indices. Corners at x = 0.5 get one blend, those at
    // x = 1 the other.
    auto result = std::make_unique<Mesh>(meshOf({{0.5f, 0.5f, 0}, {1, 0.5f, 0}, {1, 1, 0}, {0.5f, 1, 0}, {0.5f, 0.5f, 0}},
                                                {face({0, 1, 2}), face({4, 2, 3})}));
    util::MeshAttributeTransfer(frame, result);
    ASSERT_EQ(result->faces[0].normalIndices.size(), 3u);
    EXPECT_EQ(result->faces[0].normalIndices[0], result->faces[1].normalIndices[0]);
    EXPECT_EQ(result->faces[0].normalIndices[2], result->faces[1].normalIndices[1]);
    EXPECT_EQ(result->normals.size(), 2u); // six corners, two distinct blends (the normals vary along x)
}

// A triangulation without a triangle has nothing to interpolate from: the transfer must not read
// unset corners.
TEST(PlanarFaceFrame, FrameWithoutTrianglesTransfersNothing) {
    util::Triangulator t;
    PlanarFaceFrame frame(t, texturedSquare(), 0);
    ASSERT_TRUE(frame.triangleMesh);
    // The vertices stay in place; only the triangles go.
    frame.triangleMesh->indices->clear();
    auto result = resultAt({{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.5f, 0.9f, 0}});
    const Mesh* before = result.get();
    util::MeshAttributeTransfer(frame, result);
    EXPECT_EQ(result.get(), before);
    // The sevens are markers: if they survive the call, the lookup wrote no corners.
    std::array<std::uint32_t, 3> corners{7, 7, 7};
    std::array<float, 3> weights{2, 2, 2};
    util::locateInTriangleMesh({0, 0, 0}, {0, 1, 0}, *frame.triangleMesh, {0, 1, 0}, true, corners, weights);
    EXPECT_EQ(corners, (std::array<std::uint32_t, 3>{7, 7, 7}));
}

} // namespace
