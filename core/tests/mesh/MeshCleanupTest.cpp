#include "MeshTestSupport.h"

#include "util/mesh/MeshMaterial.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;
using util::haveEqualOwnValues;

// Seven vertices on a circle, so any loop of three or more of them has area.
Mesh::VertexList heptagon() {
    Mesh::VertexList v;
    for (int i = 0; i < 7; ++i)
        v.push_back({std::cos(0.8976f * float(i)), std::sin(0.8976f * float(i)), 0.f});
    return v;
}

TEST(MeshRepair, DuplicateCornersAndFacesThroughOneVertexTwice) {
    // a b x c d x e with x = 6: replaced by (x c d) and (x e a b) at the end.
    Mesh mesh = meshOf(heptagon(), {face({0, 1, 6, 2, 3, 6, 4})});
    mesh.faces[0].normalIndices = {10, 11, 16, 12, 13, 16, 14};
    mesh.faces[0].uvIndices.edit(1) = {20, 21, 26, 22, 23, 26, 24};
    EXPECT_TRUE(mesh.repairFaces({.keepEmpty = true}));
    ASSERT_EQ(mesh.faces.size(), 3u);
    EXPECT_TRUE(mesh.faces[0].vertexIndices.empty() && mesh.faces[0].normalIndices.empty());
    EXPECT_EQ(mesh.faces[1].vertexIndices, (List{6, 2, 3}));
    EXPECT_EQ(mesh.faces[2].vertexIndices, (List{6, 4, 0, 1}));
    EXPECT_EQ(mesh.faces[2].normalIndices, (List{16, 14, 10, 11}));
    EXPECT_EQ(mesh.faces[2].uvIndices[1], (List{26, 24, 20, 21}));
    EXPECT_NE(mesh.faces[1].normal, V3(0.f, 0.f, 0.f));

    // a b x c x: (x c) is too short, (x a b) replaces the face in place.
    Mesh inPlace = meshOf(heptagon(), {face({0, 1, 6, 2, 6})});
    EXPECT_TRUE(inPlace.repairFaces());
    ASSERT_EQ(inPlace.faces.size(), 1u);
    EXPECT_EQ(inPlace.faces[0].vertexIndices, (List{6, 0, 1}));

    // With noSplit only the duplicates go; (a a b) empties and is removed.
    Mesh kept = meshOf(heptagon(), {face({0, 1, 1, 2}), face({3, 3, 4}), face({0, 1, 6, 2, 3, 6, 4})});
    List removed;
    EXPECT_TRUE(kept.repairFaces({.noSplit = true}, &removed));
    EXPECT_EQ(removed, (List{1}));
    ASSERT_EQ(kept.faces.size(), 2u);
    EXPECT_EQ(kept.faces[0].vertexIndices, (List{0, 1, 2}));
    EXPECT_EQ(kept.faces[1].vertexIndices.size(), 7u);
    EXPECT_FALSE(meshOf(heptagon(), {face({0, 1, 2})}).repairFaces());
}

TEST(MeshRepair, SplitPiecesTakeARangeOfTheirSourcesMaterial) {
    const util::Material red = coloured(0.9), blue = coloured(0.2);
    Mesh mesh = meshOf(heptagon(), {face({0, 1, 6, 2, 3, 6, 4}), face({0, 1, 2})});
    mesh.faceRangeStarts = {0, 1};
    mesh.faceRangeMaterials = {red, blue};
    mesh.repairFaces();
    // The pieces land at the end, after the blue face, and keep the red of their source.
    ASSERT_EQ(mesh.faces.size(), 3u);
    EXPECT_EQ(mesh.faces[0].vertexIndices, (List{0, 1, 2}));
    EXPECT_TRUE(haveEqualOwnValues(mesh.getFaceMaterial(0), blue));
    EXPECT_TRUE(haveEqualOwnValues(mesh.getFaceMaterial(1), red));
    EXPECT_TRUE(haveEqualOwnValues(mesh.getFaceMaterial(2), red));
}

TEST(MeshRepair, TinyFacesGoUnlessKept) {
    // Right triangles of area 5e-7 and 2e-6.
    const float small = std::sqrt(1e-6f), large = std::sqrt(4e-6f);
    Mesh mesh = meshOf({{0, 0, 0}, {small, 0, 0}, {0, small, 0}, {0, 0, 1}, {large, 0, 1}, {0, large, 1}},
                       {face({0, 1, 2}), face({3, 4, 5})});
    Mesh keep = mesh;
    EXPECT_FALSE(keep.repairFaces({.keepSmall = true}));
    EXPECT_EQ(keep.faces.size(), 2u);
    EXPECT_TRUE(mesh.repairFaces());
    ASSERT_EQ(mesh.faces.size(), 1u);
    EXPECT_EQ(mesh.faces[0].vertexIndices, (List{3, 4, 5}));
}

TEST(MeshRepair, InvalidHolesAreEmptied) {
    // Outer square 0..3; hole A inside, hole B poking out of the square.
    const Mesh::VertexList v{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0},
                             {1, 2, 0}, {2, 1, 0}, {3, 3, 0}, {3, 5, 0}, {3.5f, 3, 0}};
    Mesh mesh = meshOf(v, {face({0, 1, 2, 3}), face({4, 5, 6}), face({7, 8, 9})}, {0, 1, 2, Mesh::HOLE_END});
    Mesh keepEmpty = mesh;
    EXPECT_TRUE(mesh.repairFaces());
    EXPECT_EQ(mesh.faces.size(), 2u);
    EXPECT_EQ(mesh.holes, (List{0, 1, Mesh::HOLE_END}));

    // Emptied holes stay listed with keepEmpty; the check can be skipped.
    EXPECT_TRUE(keepEmpty.repairFaces({.keepEmpty = true}));
    EXPECT_TRUE(keepEmpty.faces[2].vertexIndices.empty());
    EXPECT_EQ(keepEmpty.holes, (List{0, 1, 2, Mesh::HOLE_END}));
    Mesh skip = meshOf(v, {face({0, 1, 2, 3}), face({4, 5, 6}), face({7, 8, 9})}, {0, 1, 2, Mesh::HOLE_END});
    EXPECT_FALSE(skip.repairFaces({.skipHoleCheck = true}));

    // The hole of an emptied outer face goes with it.
    Mesh orphan = meshOf(v, {face({0, 1, 2, 3}), face({4, 5, 6})}, {0, 1, Mesh::HOLE_END});
    orphan.faces[0].vertexIndices = {0, 0, 1};
    EXPECT_TRUE(orphan.repairFaces());
    EXPECT_TRUE(orphan.faces.empty());
    EXPECT_TRUE(orphan.holes.empty());
}

TEST(MeshRepair, SplitOuterFacesHandTheirHolesToThePieceHoldingThem) {
    // An outer loop that passes through vertex 4 twice: a square on the left and a triangle on the
    // right, with the hole in the triangle.
    const Mesh::VertexList v{{0, 0, 0}, {2, 0, 0}, {2, 2, 0},       {0, 2, 0},       {2, 1, 0},
                             {4, 0, 0}, {4, 2, 0}, {3.2f, 0.8f, 0}, {3.2f, 1.2f, 0}, {3.6f, 1, 0}};
    Mesh mesh = meshOf(v, {face({0, 1, 4, 5, 6, 4, 2, 3}), face({7, 8, 9})}, {0, 1, Mesh::HOLE_END});
    EXPECT_TRUE(mesh.repairFaces());
    // The pieces (4 5 6) and (4 2 3 0 1) follow the hole face, now face 0; the hole goes to the
    // triangle piece that contains it.
    ASSERT_EQ(mesh.faces.size(), 3u);
    EXPECT_EQ(mesh.faces[1].vertexIndices, (List{4, 5, 6}));
    EXPECT_EQ(mesh.holes, (List{1, 0, Mesh::HOLE_END}));
}

TEST(MeshRemoveEmptyFaces, RangesAndHolesFollow) {
    const util::Material red = coloured(0.9), green = coloured(0.5), blue = coloured(0.2);
    Mesh mesh =
        meshOf(heptagon(), {face({0, 1, 2}), face({0, 1, 3}), face({0, 1, 4}), face({0, 1, 5}), face({0, 1, 6})});
    mesh.faceRangeStarts = {0, 2, 3};
    mesh.faceRangeMaterials = {red, green, blue};
    mesh.holes = {0, 2, 4, Mesh::HOLE_END, 3, 1, Mesh::HOLE_END};
    mesh.faces[2].clearIndices();
    List removed{99};
    EXPECT_EQ(mesh.removeEmptyFaces(&removed), 1u);
    EXPECT_EQ(removed, (List{2}));
    EXPECT_EQ(mesh.faceRangeStarts, (List{0, 2}));
    ASSERT_EQ(mesh.faceRangeMaterials.size(), 2u);
    EXPECT_TRUE(haveEqualOwnValues(mesh.faceRangeMaterials[1], blue));
    EXPECT_EQ(mesh.holes, (List{0, 3, Mesh::HOLE_END, 2, 1, Mesh::HOLE_END}));
    EXPECT_EQ(mesh.faces[2].vertexIndices, (List{0, 1, 5}));

    // A table left with one range becomes the mesh's material.
    Mesh four = meshOf(heptagon(), {face({0, 1, 2}), face({0, 1, 3}), face({0, 1, 4}), face({0, 1, 5})});
    four.material = green;
    four.faceRangeStarts = {0, 3};
    four.faceRangeMaterials = {red, blue};
    four.faces[3].clearIndices();
    EXPECT_EQ(four.removeEmptyFaces(), 1u);
    EXPECT_TRUE(four.faceRangeStarts.empty() && four.faceRangeMaterials.empty());
    EXPECT_TRUE(haveEqualOwnValues(four.material, red));
    EXPECT_EQ(four.removeEmptyFaces(), 0u);
}

TEST(MeshRemoveUnused, VerticesOfAllPolygonListsStay) {
    Mesh mesh = meshOf({{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {0, 1, 0}}, {face({0, 2, 3})});
    util::VertexSelection selection(4);
    selection.set(1);
    selection.set(3);
    EXPECT_EQ(mesh.removeUnusedVertices(&selection), 1u);
    EXPECT_EQ(mesh.faces[0].vertexIndices, (List{0, 1, 2}));
    ASSERT_EQ(selection.size(), 3u);
    EXPECT_FALSE(selection.test(1));
    EXPECT_TRUE(selection.test(2));

    // Faces and edges side by side: the edge's vertices are used as well.
    Mesh mixed = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {7, 7, 7}}, {face({0, 1, 2})});
    mixed.edges.emplace_back(3u, 4u, V3(0.f, 1.f, 0.f));
    EXPECT_EQ(mixed.removeUnusedVertices(), 1u);
    EXPECT_EQ(mixed.vertices.size(), 5u);
    EXPECT_EQ(mixed.faces[0].vertexIndices, (List{0, 1, 2}));
    EXPECT_EQ(mixed.edges[0].vertexIndices, (List{3, 4}));

    Mesh loose("l", Mesh::VertexList{{1, 1, 1}, {2, 2, 2}}, Mesh::PolygonList{});
    EXPECT_EQ(loose.removeUnusedVertices(&selection), 2u);
    EXPECT_TRUE(loose.vertices.empty());
    EXPECT_EQ(selection.size(), 0u);
}

TEST(MeshRemoveUnused, NormalsOfAllPolygonListsStayAndTextureCoordinatesCompact) {
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face({0, 1, 2})});
    mesh.normals = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    mesh.faces[0].normalIndices = {3, 3, 3};
    mesh.edges.emplace_back(0u, 1u, V3(0.f, 1.f, 0.f));
    mesh.edges[0].normalIndices = {1, 1};
    EXPECT_EQ(mesh.removeUnusedNormals(), 2u);
    EXPECT_EQ(mesh.normals, (Mesh::VertexList{{1, 0, 0}, {0, 0, -1}}));
    EXPECT_EQ(mesh.faces[0].normalIndices, (List{1, 1, 1}));
    EXPECT_EQ(mesh.edges[0].normalIndices, (List{0, 0}));

    mesh.uvSets[4] = {{0, 0}, {1, 1}, {2, 2}};
    mesh.faces[0].uvIndices.edit(4) = {2, 2, 0};
    EXPECT_EQ(mesh.removeUnusedUVs(4), 1u);
    EXPECT_EQ(mesh.faces[0].uvIndices[4], (List{1, 1, 0}));
    EXPECT_EQ(mesh.removeUnusedUVs(5), 0u);
}

TEST(MeshMergeAttributes, NormalsAndTextureCoordinates) {
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face({0, 1, 2})});
    mesh.normals = {{0, 0, 1}, {0, 0.0005f, 1}, {1, 0, 0}, {0, 0, 1}};
    mesh.faces[0].normalIndices = {1, 2, 3};
    mesh.points.emplace_back(0u, V3());
    mesh.points[0].normalIndices = {3};
    EXPECT_EQ(mesh.mergeNormals(0.001f, 1), 2u);
    EXPECT_EQ(mesh.normals.size(), 2u);
    EXPECT_EQ(mesh.faces[0].normalIndices, (List{0, 1, 0}));
    EXPECT_EQ(mesh.points[0].normalIndices, (List{0}));
    EXPECT_EQ(mesh.normals.capacity(), mesh.normals.size());

    mesh.uvSets[1] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.5f}};
    mesh.faces[0].uvIndices.edit(1) = {0, 1, 2};
    EXPECT_EQ(mesh.mergeUVs(1, 0.001f, 0), 1u);
    EXPECT_EQ(mesh.faces[0].uvIndices[1], (List{0, 0, 1}));
    EXPECT_EQ(mesh.mergeUVs(1, 0.001f, 5), 0u);
    EXPECT_EQ(mesh.mergeUVs(7, 0.001f, 0), 0u);
}

TEST(MeshInvertFaces, ReversesFacesAndNegatesNormals) {
    Mesh mesh = cube();
    mesh.normals = {{0, -1, 0}};
    mesh.faces[0].normalIndices = {0, 0, 0, 0};
    mesh.getBoundingBox();
    mesh.invertFaces();
    EXPECT_EQ(mesh.faces[0].vertexIndices, (List{1, 0, 3, 2}));
    EXPECT_EQ(mesh.faces[0].normal, V3(0.f, 1.f, 0.f));
    EXPECT_EQ(mesh.normals[0], V3(0.f, 1.f, 0.f));
    EXPECT_EQ(mesh.cache.boundingBox, nullptr);
    V3 recomputed;
    Mesh::computeFaceNormal(mesh.vertices, &mesh.faces[0], recomputed);
    EXPECT_EQ(recomputed, mesh.faces[0].normal);
}

} // namespace
