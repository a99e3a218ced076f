/*
 * Checks the triangulator's two entry points on small meshes whose areas, indices and edges can be
 * worked out by hand. createTriangleMesh returns indices into the positions it was given, and its
 * last argument picks the treatment of edges. createTriangleMeshWithAttributes builds its own
 * vertex list, so its normals, coordinate lists, indices and edges follow that new numbering and
 * must stay in step with it.
 */
#include "TriangulationTestSupport.h"
#include "util/materials/SimpleTexture.h"
#include "util/mesh/Triangulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tritest;
using util::Triangulator;
using UVLists = util::TriangleMesh::UVLists;

// A triangle of area 8 with a triangular hole of area 2 (wound the other way).
Mesh triangleWithHole() {
    // The last list groups the faces: face 0 is the outline, face 1 its hole, and HOLE_END closes
    // the group. Cutting the hole leaves 8 - 2 = 6.
    return meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {0.5f, 0, 0.5f}, {2.5f, 0, 0.5f}, {0.5f, 0, 2.5f}},
                  {face({0, 1, 2}), face({3, 4, 5})}, {0, 1, Mesh::HOLE_END});
}

TEST(TriangulatorIndexMode, IndexListsOverTheGivenPositions) {
    // A unit square, a triangle of area 0.5 beside it and a two-corner face, which adds no
    // triangle in mode 0: 2 + 1 = 3 triangles, 1 + 0.5 = 1.5 of area.
    Mesh m = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 0}},
                    {face({0, 1, 2, 3}), face({3, 2, 4}), face({0, 4})});
    Triangulator t;
    auto plain = t.createTriangleMesh(m, m.vertices, 0);
    EXPECT_EQ(plain->getTriangleCount(), 3u);
    EXPECT_EQ(*plain->vertices, m.vertices);
    EXPECT_FALSE(plain->edges);
    EXPECT_FALSE(plain->normals);
    EXPECT_NEAR(totalArea(*plain), 1.5, 1e-6);
    // The triangle face is appended as it is, after the quad's two triangles.
    EXPECT_EQ(Mesh::IndexList(plain->indices->end() - 3, plain->indices->end()), (Mesh::IndexList{3, 2, 4}));

    // Edge mode 1: every distinct undirected face edge, (smaller, larger), ascending by key.
    auto withEdges = t.createTriangleMesh(m, m.vertices, 1);
    // The larger index sorts first, so {1, 2} precedes {0, 3}. Side 2-3 belongs to two faces but
    // appears once, {0, 4} comes from the two-corner face, and the square's diagonal is absent.
    const util::TriangleMesh::EdgeList expected{{0, 1}, {1, 2}, {0, 3}, {2, 3}, {0, 4}, {2, 4}, {3, 4}};
    ASSERT_TRUE(withEdges->edges);
    EXPECT_EQ(*withEdges->edges, expected);
}

TEST(TriangulatorIndexMode, EdgeRecordsBecomeDegenerateTriangles) {
    Mesh::VertexList v(8);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = {float(i), 0, 0};
    // Edge 3-7 becomes the triangle 3, 7, 7 by repeating its end; the one-corner face yields
    // nothing.
    Mesh m("edges", v, {Mesh::Polygon(3, 7, V3(0, 1, 0)), Mesh::Polygon(Mesh::IndexList{5})}, {}, Mesh().material);
    Triangulator t;
    auto result = t.createTriangleMesh(m, v, 2);
    EXPECT_EQ(*result->indices, (Mesh::IndexList{3, 7, 7}));
    EXPECT_FALSE(result->edges);
}

TEST(TriangulatorIndexMode, TrianglesWithHolesAreTessellated) {
    const Mesh m = triangleWithHole();
    Triangulator t;
    auto plain = t.createTriangleMesh(m, m.vertices, 0);
    EXPECT_NEAR(totalArea(*plain), 6.0, 1e-5);
    auto attributed = t.createTriangleMeshWithAttributes(m, m.material, -1);
    EXPECT_NEAR(totalArea(*attributed), 6.0, 1e-5);
    // One output vertex per corner of the face and its hole; the hole's carry its negated normal.
    ASSERT_EQ(attributed->vertices->size(), 6u);
    EXPECT_EQ((*attributed->normals)[0], m.faces[0].normal);
    EXPECT_EQ((*attributed->normals)[3], -m.faces[1].normal);
}

TEST(TriangulatorIndexMode, CoordinateListsStayAsLongAsThePositions) {
    // The first face has no coordinates, the second a self-crossing outline with coordinates:
    // the combined vertex blends the second face's coordinates and lands at the right index.
    Mesh m = meshOf({{5, 0, 0}, {5, 0, 1}, {6, 0, 0}, {0, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}},
                    {face({0, 1, 2}), face({3, 4, 5, 6})});
    // The outline's two lobes wind opposite ways and their signed areas cancel to 0, so the
    // corners favour no direction and the normal is set by hand.
    m.faces[1].normal = {0, 1, 0};
    m.uvSets[0] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    m.faces[1].uvIndices.edit(0) = {0, 1, 2, 3};
    Triangulator t;
    auto result = t.createTriangleMeshWithAttributes(m, m.material, 1);
    const auto& positions = *result->vertices;
    ASSERT_EQ(result->uvLists->size(), 1u);
    const auto& uvs = *(*result->uvLists)[0];
    // 3 + 4 corners plus the point where 3-4 crosses 5-6 make 8, so the new vertex is number 7.
    // Without filler entries for the first face, uvs[7] would not match positions[7].
    ASSERT_EQ(positions.size(), 8u);
    ASSERT_EQ(uvs.size(), positions.size());
    ASSERT_EQ(result->normals->size(), positions.size());
    EXPECT_EQ(uvs[0], util::Vector2<float>(0, 0));
    EXPECT_NEAR(positions[7].x, 0.5f, 1e-6f);
    EXPECT_NEAR(uvs[7].x, 0.5f, 1e-6f);
    EXPECT_NEAR(uvs[7].y, 0.5f, 1e-6f);
    EXPECT_NEAR((*result->normals)[7].length(), 1.f, 1e-6f);
    for (std::uint32_t i : *result->indices)
        EXPECT_LT(i, positions.size());
}

TEST(TriangulatorIndexMode, MaterialTexturesCreateCoordinateLists) {
    // A bump map needs set 1: faces without set 1 lend their set-0 coordinates to it.
    Mesh m = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {face({0, 1, 2})});
    m.uvSets[0] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    m.faces[0].uvIndices.edit(0) = {0, 1, 2};
    util::Material material = m.material;
    auto pixels = new std::uint8_t[1]{7};
    auto texture = std::make_shared<util::SimpleTexture>(L"bump.png", 1, 1, 1, pixels);
    material.setTextureArray(util::coreShaderKeyIndexTable[24], {texture}, {L"bump.png"});
    const auto use = util::getMaterialUVSetUse(material);
    EXPECT_TRUE(use[1]);
    EXPECT_FALSE(use[0]);

    Triangulator t;
    // Asking for 3 lists gives 3 slots: slot 0 from the mesh's own coordinates, slot 1 because the
    // material uses it, and slot 2 null since neither calls for it.
    auto result = t.createTriangleMeshWithAttributes(m, material, 3);
    ASSERT_EQ(result->uvLists->size(), 3u);
    ASSERT_TRUE((*result->uvLists)[0]);
    ASSERT_TRUE((*result->uvLists)[1]);
    EXPECT_FALSE((*result->uvLists)[2]);
    EXPECT_EQ(*(*result->uvLists)[1], m.uvSets[0]);
    EXPECT_EQ(result->getTriangleCount(), 1u);
}

TEST(TriangulatorIndexMode, EdgesOnlyGiveOneDegenerateTriangle) {
    Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    util::Material material = Mesh().material;
    // Vertices are renumbered in order of use: 2, 3, 0, 1 become 0, 1, 2, 3. Both records are
    // listed as edges, but only the first gives a triangle.
    Mesh m("edges", v, {Mesh::Polygon(2, 3, V3(0, 0, 1)), Mesh::Polygon(0, 1, V3(0, 0, 1))}, {}, material);
    Triangulator t;
    auto result = t.createTriangleMeshWithAttributes(m, material, -1);
    const auto& positions = *result->vertices;
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[0], v[2]);
    EXPECT_EQ(positions[1], v[3]);
    EXPECT_EQ(*result->indices, (Mesh::IndexList{0, 1, 0}));
    ASSERT_TRUE(result->edges);
    EXPECT_EQ(*result->edges, (util::TriangleMesh::EdgeList{{0, 1}, {2, 3}}));
    EXPECT_EQ((*result->normals)[0], V3(0, 0, 1));
}

TEST(TriangulatorIndexMode, FaceEdgesFollowTheOutputVertices) {
    Mesh m = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
    Triangulator t;
    auto result = t.createTriangleMeshWithAttributes(m, m.material, 0);
    EXPECT_TRUE(result->uvLists->empty());
    EXPECT_EQ(result->getTriangleCount(), 2u);
    ASSERT_TRUE(result->edges);
    // Just the four sides; the diagonal between the two triangles would be a fifth.
    EXPECT_EQ(result->edges->size(), 4u);
    for (const auto& [a, b] : *result->edges) {
        EXPECT_LT(a, 4u);
        EXPECT_LT(b, 4u);
    }
    for (const V3& n : *result->normals)
        EXPECT_EQ(n, m.faces[0].normal);
}

} // namespace
