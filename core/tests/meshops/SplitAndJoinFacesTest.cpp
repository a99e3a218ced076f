/*
 * Checks two mesh operations on small hand-built meshes: splitting a mesh into one part per outer
 * face, and cancelling faces that run over the same vertices in opposite directions. The split
 * tests compare every corner by value, since a part may number its vertices, normals and
 * coordinates afresh. The joining tests rely on the returned count, the faces left over and, for
 * the cubes, CGAL's view of the result as a closed solid.
 */
#include "MeshOpsSupport.h"
#include "util/mesh/MeshMaterial.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

using namespace meshops;

TEST(SplitFacesWithHoles, OneMeshPerOuterFace) {
    // Face 0 with its hole 1, then face 2 on a material of its own.
    Mesh m = meshOf({{0, 0, 0},
                     {4, 0, 0},
                     {4, 4, 0},
                     {0, 4, 0},
                     {1, 1, 0},
                     {1, 2, 0},
                     {2, 2, 0},
                     {2, 1, 0},
                     {10, 0, 0},
                     {11, 0, 0},
                     {11, 1, 0}},
                    {face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({8, 9, 10})}, {0, 1, Mesh::HOLE_END});
    // Faces 0 and 2 share normal 0 and the hole uses normal 1, so the first part must end up with
    // two normals and the second with only one.
    m.normals = {{0, 0, 1}, {0, 0, -1}};
    m.faces[0].normalIndices = {0, 0, 0, 0};
    m.faces[1].normalIndices = {1, 1, 1, 1};
    m.faces[2].normalIndices = {0, 0, 0};
    for (const V3& v : m.vertices)
        m.uvSets[3].push_back({v.x / 10, v.y / 10});
    // Set 3 holds one coordinate per vertex in vertex order, so the vertex indices serve as
    // coordinate indices too.
    for (Mesh::Polygon& f : m.faces)
        f.uvIndices.edit(3) = f.vertexIndices;
    // The first material covers faces 0 and 1, the second starts at face 2.
    m.faceRangeStarts = {0, 2};
    m.faceRangeMaterials = {coloured(0.1), coloured(0.7)};

    std::vector<std::unique_ptr<Mesh>> parts;
    m.splitFacesWithHoles(parts);
    ASSERT_EQ(parts.size(), 2u);
    const Mesh& a = *parts[0];
    const Mesh& b = *parts[1];
    EXPECT_EQ(a.faces.size(), 2u);
    EXPECT_EQ(a.holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    EXPECT_EQ(a.vertices.size(), 8u);
    EXPECT_EQ(a.normals.size(), 2u);
    EXPECT_EQ(b.faces.size(), 1u);
    EXPECT_TRUE(b.holes.empty());
    EXPECT_EQ(b.vertices.size(), 3u);
    EXPECT_EQ(b.normals.size(), 1u);
    EXPECT_TRUE(util::haveEqualOwnValues(a.material, m.faceRangeMaterials[0]));
    EXPECT_FALSE(util::haveEqualOwnValues(a.material, m.faceRangeMaterials[1]));
    EXPECT_TRUE(util::haveEqualOwnValues(b.material, m.faceRangeMaterials[1]));
    EXPECT_TRUE(a.faceRangeMaterials.empty());
    // Every corner keeps its position, normal and texture coordinate.
    for (const auto& [part, source] : {std::pair{&a, 0u}, std::pair{&a, 1u}, std::pair{&b, 2u}}) {
        // Source face 2 is the only face of the second part, hence index 0 there; faces 0 and 1
        // keep their indices in the first.
        const Mesh::Polygon& f = part->faces[source == 2 ? 0 : source];
        const Mesh::Polygon& g = m.faces[source];
        for (std::size_t i = 0; i < g.vertexIndices.size(); ++i) {
            EXPECT_EQ(part->vertices[f.vertexIndices[i]], m.vertices[g.vertexIndices[i]]);
            EXPECT_EQ(part->normals[f.normalIndices[i]], m.normals[g.normalIndices[i]]);
            EXPECT_EQ(part->uvSets[3][f.uvIndices[3][i]], m.uvSets[3][g.uvIndices[3][i]]);
        }
    }
    // The face with its hole covers 16 - 1.
    EXPECT_NEAR(cgalArea(a), 15.0, 1e-6);
}

TEST(JoinFacesAcrossSharedEdges, TouchingCubesLoseTheirInnerWalls) {
    Mesh m = cube();
    Mesh right = cube();
    right.transform(translation(1, 0, 0));
    m.append(right, false);
    // Faces cancel by shared vertex indices, so the cubes' coincident corners must become one
    // vertex first: 8 + 8 corners less the 4 on the plane x = 1 give 12.
    m.mergeVertices(1e-4f);
    ASSERT_EQ(m.vertices.size(), 12u);

    // Both copies of the inner wall count, which leaves 12 - 2 = 10 faces.
    EXPECT_EQ(m.joinFacesAcrossSharedEdges(0), 2u);
    EXPECT_EQ(m.faces.size(), 10u);
    SurfaceMesh sm;
    ASSERT_TRUE(toSurfaceMesh(m, sm));
    EXPECT_TRUE(CGAL::is_closed(sm));
    EXPECT_TRUE(CGAL::Polygon_mesh_processing::is_outward_oriented(sm));
    EXPECT_NEAR(CGAL::Polygon_mesh_processing::volume(sm), 2.0, 1e-6);
    // Nothing is left to cancel.
    EXPECT_EQ(m.joinFacesAcrossSharedEdges(0), 0u);
}

TEST(JoinFacesAcrossSharedEdges, CancelledFaceTakesItsHoles) {
    // Faces 0 and 2 run over one cycle in opposite orders (starting at different corners);
    // face 1 is a hole of face 0; face 3 runs the same way as face 0 and stays.
    Mesh m =
        meshOf({{0, 0, 0},
                {4, 0, 0},
                {4, 4, 0},
                {0, 4, 0},
                {1, 1, 0},
                {1, 2, 0},
                {2, 2, 0},
                {2, 1, 0},
                {0, 0, 1},
                {4, 0, 1},
                {4, 4, 1}},
               {face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({2, 1, 0, 3}), face({8, 9, 10})}, {0, 1, Mesh::HOLE_END});
    // Two identical faces with the same winding must not cancel. Of five faces, 0 and 2 go along
    // with hole 1, leaving this pair on vertices 8 to 10.
    m.faces.push_back(m.faces[3]);
    // The hole goes with its face but is not counted.
    EXPECT_EQ(m.joinFacesAcrossSharedEdges(0), 2u);
    EXPECT_EQ(m.faces.size(), 2u);
    EXPECT_TRUE(m.holes.empty());
    EXPECT_EQ(m.vertices.size(), 3u);
}

TEST(JoinFacesAcrossSharedEdges, OtherModesAndEmptyMeshes) {
    Mesh empty("e");
    EXPECT_EQ(empty.joinFacesAcrossSharedEdges(0), 0u);
    Mesh m = cube();
    // Mode 2 returns 0 and mode 1 throws; the face count at the end shows that neither call
    // altered the cube.
    EXPECT_EQ(m.joinFacesAcrossSharedEdges(2), 0u);
    EXPECT_THROW(m.joinFacesAcrossSharedEdges(1), util::RuntimeErrorST);
    EXPECT_EQ(m.faces.size(), 6u);
}
