// One face out of a mesh with its holes, a transformed face, the flattened and the separated copy,
// and the prism a face sweeps.
#include "../mesh/MeshTestSupport.h"
#include "util/mesh/PlanarReshaping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace meshtest;

// A 4 x 4 square (face 0) with two holes (faces 1, 2) and a lone triangle (face 3).
Mesh squareWithTwoHoles() {
    // Vertices 0 to 3 belong to the square, 4 to 7 and 8 to 10 to its holes, 11 to 13 to the
    // triangle. The hole list names the outer face first, then its holes, and HOLE_END closes the
    // group.
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0},
                     {3, 3, 0}, {3, 3.5f, 0}, {3.5f, 3.5f, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}},
                    {face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({8, 9, 10}), face({11, 12, 13})},
                    {0, 1, 2, Mesh::HOLE_END});
    // One normal serves all three corners of face 3, while faces 0 to 2 get no normal indices
    // here; the extraction checks depend on both.
    m.normals = {{0, 0, 1}};
    m.faces[3].normalIndices = {0, 0, 0};
    return m;
}

TEST(FaceExtraction, FaceWithHolesGetsCornersOfItsOwn) {
    const Mesh m = squareWithTwoHoles();
    const Mesh::HoleMap map(m.holes);
    auto out = Mesh::extractFaceWithHoles(m, map, 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->faces.size(), 3u);
    EXPECT_EQ(out->holes, (Mesh::IndexList{0, 1, 2, Mesh::HOLE_END}));
    // 4 + 4 + 3 corners: the lone triangle's three vertices stay behind.
    EXPECT_EQ(out->vertices.size(), 11u);
    EXPECT_EQ(out->faces[2].vertexIndices, (Mesh::IndexList{8, 9, 10}));
    EXPECT_TRUE(out->normals.empty());
    EXPECT_EQ(out->uvSets.size(), Mesh::UV_SET_COUNT);
    // Face 1 is itself a hole of face 0, so asking for it as an outer face yields null.
    EXPECT_FALSE(Mesh::extractFaceWithHoles(m, map, 1));
    auto lone = Mesh::extractFaceWithHoles(m, map, 3);
    ASSERT_TRUE(lone);
    EXPECT_TRUE(lone->holes.empty());
    // The single source normal comes out once per corner, so the indices run 0, 1, 2 instead of 0,
    // 0, 0.
    EXPECT_EQ(lone->normals.size(), 3u);
    EXPECT_EQ(lone->faces[0].normalIndices, (Mesh::IndexList{0, 1, 2}));
}

TEST(FaceExtraction, ExtractedFaceTakesItsRangeMaterial) {
    Mesh m = squareWithTwoHoles();
    m.faceRangeMaterials = {coloured(0.1), coloured(0.2)};
    // Each start opens a range: faces 0 to 2 use the first material, face 3 the second.
    m.faceRangeStarts = {0, 3};
    auto out = Mesh::extractFace(m, 3);
    EXPECT_TRUE(out->material.ownValues() == m.faceRangeMaterials[1].ownValues());
    EXPECT_TRUE(out->faceRangeStarts.empty());
    auto flat = util::flattenMesh(m);
    // Flattening keeps the mesh's own material and drops the ranges, unlike the extraction of a
    // single face above.
    EXPECT_TRUE(flat->material.ownValues() == m.material.ownValues());
    EXPECT_TRUE(flat->faceRangeStarts.empty());
}

TEST(FaceExtraction, TransformedFace) {
    Mesh m = squareWithTwoHoles();
    Mesh target;
    Mesh::constructFromTransformedFace(target, m, 3, translation(0, 0, 2));
    EXPECT_EQ(target.vertices, (Mesh::VertexList{{5, 0, 2}, {6, 0, 2}, {6, 1, 2}}));
    EXPECT_TRUE(target.name.empty());
    EXPECT_NEAR(target.faces[0].normal.z, 1.f, 1e-6);
}

TEST(FaceExtraction, FlattenPressesOntoTheMeanPlaneOfFaceZero) {
    // Two parallel unit squares one apart; face 0 the lower.
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {face({0, 1, 2, 3}), face({4, 5, 6, 7})});
    auto flat = util::flattenMesh(m);
    EXPECT_EQ(flat->name, "flattened");
    for (const V3& v : flat->vertices)
        EXPECT_NEAR(v.z, 0.5f, 1e-6);
    // Only the height along face 0's normal is lost; vertex 6 at (1, 1, 1) keeps its x and y.
    EXPECT_NEAR(flat->vertices[6].x, 1.f, 1e-6);
    EXPECT_NEAR(flat->vertices[6].y, 1.f, 1e-6);
    // The constant keeps the float cosine, not an exact 0.
    EXPECT_NE(util::zToYRotation()(1, 1), 0.f);
    EXPECT_NEAR(util::zToYRotation()(1, 1), -4.37e-8f, 1e-9);
}

TEST(FaceExtraction, SeparatedSquaresShrinkApart) {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}},
                    {face({0, 3, 2, 1}), face({1, 2, 5, 4})});
    // The squares share the edge between vertices 1 and 2, so 6 vertices become 8, four per face
    // in the order of its corners. Each corner moves diagonally by 0.02, twice the argument, which
    // is about 0.0141 along x and along z.
    auto out = util::separateFaces(m, 0.01f);
    EXPECT_EQ(out->name, "separated");
    ASSERT_EQ(out->vertices.size(), 8u);
    const float step = 0.02f / std::sqrt(2.f);
    EXPECT_NEAR(out->vertices[0].x, step, 1e-6); // corner (0, 0, 0) into the first square
    EXPECT_NEAR(out->vertices[0].z, step, 1e-6);
    EXPECT_NEAR(out->vertices[3].x, 1 - step, 1e-6); // corner (1, 0, 0) of the first square
    EXPECT_NEAR(out->vertices[4].x, 1 + step, 1e-6); // the same corner of the second one
}

TEST(FaceExtraction, FacePrism) {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {face({0, 1, 2, 3})});
    auto prism = Mesh::extrudeFaceToVolume(m, 0, {0, 1, 0}, -1.f, 1.f);
    EXPECT_EQ(prism->name, "cut volume");
    EXPECT_EQ(prism->vertices.size(), 8u);
    ASSERT_EQ(prism->faces.size(), 6u);
    // The first side wall stands on edge 0-1 of the face and joins it to corners 4 and 5 of the
    // second ring, which lies at distance +1.
    EXPECT_EQ(prism->faces[2].vertexIndices, (Mesh::IndexList{4, 5, 1, 0}));
    EXPECT_EQ(prism->vertices[4], V3(0, 1, 0));
    // Six quads with four corners each: two caps and four sides.
    EXPECT_EQ(prism->getCornerCount(), 24u);
}

} // namespace
