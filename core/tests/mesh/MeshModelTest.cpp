/*
 * Checks the plain data rules of a Mesh: how a face finds its material, how the flat hole table is
 * read, what the constructors fill in, what a copy takes along and when a mesh counts as empty.
 * The tests edit the mesh's lists directly, so where the cached bounding box is involved, the
 * order of edit and first query matters.
 */
#include "MeshTestSupport.h"

#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using util::haveEqualOwnValues;

TEST(MeshModel, FaceMaterialsFollowTheRanges) {
    const util::Material red = coloured(0.9), green = coloured(0.5), base = coloured(0.1);
    Mesh mesh("m", base);
    for (int i = 0; i < 12; ++i)
        mesh.faces.push_back(face({0, 1, 2}));
    for (std::size_t i : {0u, 5u, 11u})
        EXPECT_TRUE(haveEqualOwnValues(mesh.getFaceMaterial(i), base));

    // A range runs from its start up to the next one and the last has no end: red covers faces 0
    // to 9, green 10 and up. Index 1000 still gives green with 12 faces in the mesh, so the lookup
    // is not limited by the face count.
    mesh.faceRangeStarts = {0, 10};
    mesh.faceRangeMaterials = {red, green};
    struct Case {
        std::size_t index;
        const util::Material* expected;
    } cases[] = {{0, &red}, {9, &red}, {10, &green}, {11, &green}, {1000, &green}};
    for (const Case& c : cases)
        EXPECT_TRUE(haveEqualOwnValues(mesh.getFaceMaterial(c.index), *c.expected)) << c.index;

    // Face 2 lies before the first start, yet it takes the first range's material instead of
    // falling back to base.
    mesh.faceRangeStarts = {5, 10};
    EXPECT_TRUE(haveEqualOwnValues(mesh.getFaceMaterial(2), red));
    // Points are the primary list when there are any; ranges index them.
    EXPECT_FALSE(haveEqualOwnValues(red, green));
}

TEST(MeshModel, HoleMapBothWays) {
    // Each group is an outer face, its holes and HOLE_END: 7 and 8 are holes of 4, while 2 has
    // none, for which find gives null. HOLE_END is also the answer for a face that is no hole.
    const Mesh::IndexList table{4, 7, 8, Mesh::HOLE_END, 2, Mesh::HOLE_END};
    Mesh::HoleMap map(table);
    ASSERT_NE(map.find(4), nullptr);
    EXPECT_EQ(*map.find(4), (Mesh::IndexList{7, 8}));
    EXPECT_EQ(map.find(2), nullptr);
    EXPECT_EQ(map.findOuterFace(7), 4u);
    EXPECT_EQ(map.findOuterFace(8), 4u);
    EXPECT_EQ(map.findOuterFace(2), Mesh::HOLE_END);
}

TEST(MeshModel, ConstructorsEndWithTenUVSets) {
    Mesh::UVSetList eleven(11, Mesh::UVSet{{1.f, 2.f}});
    Mesh a("a", {}, {}, eleven, {}, coloured(0.2));
    EXPECT_EQ(a.uvSets.size(), 10u);
    EXPECT_EQ(a.uvSets[9].size(), 1u);
    Mesh::UVSetList three(3, Mesh::UVSet{{1.f, 2.f}});
    Mesh b("b", {}, {}, three, {}, coloured(0.2), {0, Mesh::HOLE_END});
    ASSERT_EQ(b.uvSets.size(), 10u);
    EXPECT_EQ(b.uvSets[2].size(), 1u);
    EXPECT_TRUE(b.uvSets[3].empty() && b.uvSets[9].empty());
    EXPECT_EQ(b.holes, (Mesh::IndexList{0, Mesh::HOLE_END}));
    for (const Mesh& m : {Mesh(), Mesh("n"), Mesh(Mesh::VertexList{}, face({0, 1, 2}), coloured(0.3))})
        EXPECT_EQ(m.uvSets.size(), 10u);
}

TEST(MeshModel, ConstructorsTakeNormalsAsGivenAndDefaultToTheEmptyShader) {
    Mesh::Polygon f = face({0, 1, 2});
    f.normal = {0.f, 0.f, 7.f};
    const Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Mesh single(v, f, coloured(0.3));
    EXPECT_EQ(single.faces[0].normal, V3(0.f, 0.f, 7.f));
    Mesh named("n", v, Mesh::PolygonList{f});
    EXPECT_EQ(named.faces[0].normal, V3(0.f, 0.f, 7.f));
    EXPECT_TRUE(haveEqualOwnValues(named.material, util::Material(util::Shader::getEmptyShader())));
    EXPECT_TRUE(named.normals.empty() && named.edges.empty() && named.faceRangeStarts.empty());
}

TEST(MeshModel, CopiesKeepFaceNormalsAndStartWithAnEmptyCache) {
    Mesh mesh = grid(3);
    mesh.faces[0].normal = {0.f, 0.f, 5.f}; // deliberately stale: a copy must not recompute it
    const util::AABB<float>& box = mesh.getBoundingBox();
    EXPECT_EQ(box.max.x, 2.f);

    Mesh copy(mesh);
    EXPECT_EQ(copy.faces[0].normal, V3(0.f, 0.f, 5.f));
    EXPECT_EQ(copy.cache.boundingBox, nullptr);
    copy.vertices[0].x = -1.f;
    EXPECT_EQ(copy.getBoundingBox().min.x, -1.f);
    EXPECT_EQ(mesh.getBoundingBox().min.x, 0.f);

    Mesh assigned;
    // Fills the cache so that the assignment has a box to drop; a kept one would describe the old,
    // empty vertex list.
    assigned.getBoundingBox();
    assigned = mesh;
    EXPECT_EQ(assigned.cache.boundingBox, nullptr);
    EXPECT_EQ(assigned.faces.size(), 4u);
    EXPECT_EQ(assigned.faces[0].normal, V3(0.f, 0.f, 5.f));
}

TEST(MeshModel, EmptinessIgnoresVertices) {
    Mesh mesh("m", Mesh::VertexList{{1, 2, 3}}, Mesh::PolygonList{});
    EXPECT_TRUE(mesh.isEmpty());
    mesh.points.emplace_back(0u, V3(0.f, 1.f, 0.f));
    EXPECT_FALSE(mesh.isEmpty());
    EXPECT_EQ(&mesh.getPrimaryPolygons(), &mesh.points);
}

} // namespace
