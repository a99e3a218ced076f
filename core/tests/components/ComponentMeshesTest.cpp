// Selected components turned back into meshes: one mesh per source mesh in order of first
// appearance, holes following their faces with a renumbered hole table, material ranges, point
// and edge meshes with only the vertices they use; groups flattened depth first.
#include "ComponentFixtures.h"

#include "util/materials/BuiltinMaterial.h"
#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

namespace {

using namespace comptest;

// Checks the way from source meshes to components and back to meshes. Each test builds a small
// source mesh, fills a list with components that point into it, hands the list to
// createComponentMeshes and compares the meshes appended to the output with the source. Vertices
// may be renumbered on the way, so faces are compared by the positions of their corners.
// Components refer to their source mesh without owning it, so the source has to outlive the lists.
util::Material coloured(double red) {
    util::Material m(util::Shader::getEmptyShader());
    // Materials made here differ in this one array item, so two calls with the same number give
    // separate objects with equal values, as blue and blueAgain need.
    m.setFloatArrayItem(util::coreShaderKeyIndexTable[8], 0, red);
    return m;
}

// The positions of a face's corners, for comparing faces across renumbered vertices.
std::vector<V3> corners(const Mesh& mesh, const Mesh::Polygon& p) {
    // Corner order is kept, so a face that starts at another corner or winds the other way
    // compares as different.
    std::vector<V3> out;
    for (std::uint32_t v : p.vertexIndices)
        out.push_back(mesh.vertices[v]);
    return out;
}

std::unique_ptr<Component> faceOf(const Mesh& mesh, std::uint32_t face) {
    return std::make_unique<SingleComponent>(0, mesh, face);
}

// Three quads side by side along x facing +y.
std::unique_ptr<Mesh> strip() {
    // Neighbours share two corners: 2 and 3 between the first and second quad, 4 and 5 between the
    // second and third. Three faces therefore need only eight vertices.
    return faceMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}, {3, 0, 1}, {3, 0, 0}},
                    {face({0, 1, 2, 3}), face({3, 2, 4, 5}), face({5, 4, 6, 7})});
}

TEST(ComponentMeshes, OneMeshPerSourceInOrderOfFirstAppearance) {
    const std::unique_ptr<Mesh> a = strip(), b = cube8();
    ComponentList components;
    // The sources come in the order a, b, a. The last component must join the mesh begun for the
    // first one and not start a third.
    components.push_back(faceOf(*a, 2));
    components.push_back(faceOf(*b, 3));
    components.push_back(nullptr); // a slot the split took
    components.push_back(faceOf(*a, 0));
    ComponentMeshList out;
    createComponentMeshes(out, components);
    // The call uses up the list, the null slot included.
    EXPECT_TRUE(components.empty());
    ASSERT_EQ(out.size(), 2u);
    const Mesh& first = *out[0];
    ASSERT_EQ(first.faces.size(), 2u);
    // Output faces follow the order of selection, 2 before 0, and not their order in the source.
    EXPECT_EQ(corners(first, first.faces[0]), corners(*a, a->faces[2]));
    EXPECT_EQ(corners(first, first.faces[1]), corners(*a, a->faces[0]));
    EXPECT_EQ(first.vertices.size(), 8u); // the middle quad's corners are all used by the two others
    ASSERT_EQ(out[1]->faces.size(), 1u);
    EXPECT_EQ(corners(*out[1], out[1]->faces[0]), corners(*b, b->faces[3]));
    // One cube face uses four of the eight shared corners; the other four are left out.
    EXPECT_EQ(out[1]->vertices.size(), 4u);
    EXPECT_EQ(out[1]->name, b->name);
}

TEST(ComponentMeshes, HolesFollowTheirFaceWithARenumberedTable) {
    // A 6 x 6 quad with two holes (faces 1 and 2) and a separate quad (face 3).
    const std::unique_ptr<Mesh> m =
        faceMesh({{0, 0, 0},
                  {0, 0, 6},
                  {6, 0, 6},
                  {6, 0, 0},
                  {1, 0, 1},
                  {2, 0, 1},
                  {2, 0, 2},
                  {1, 0, 2},
                  {3, 0, 3},
                  {4, 0, 3},
                  {4, 0, 4},
                  {3, 0, 4},
                  {7, 0, 0},
                  {7, 0, 1},
                  {8, 0, 1},
                  {8, 0, 0}},
                 {face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({8, 9, 10, 11}), face({12, 13, 14, 15})},
                 {0, 1, 2, Mesh::HOLE_END});
    // A table group is the outer face, its hole faces, then HOLE_END. Selecting face 0 brings its
    // two holes along, giving three faces. With {3, 0} the separate quad takes output index 0, so
    // the group moves up by one to 1, 2, 3. Face 3 alone has no holes and leaves the table empty.
    struct Case {
        std::vector<std::uint32_t> faces;
        Mesh::IndexList holes;
        std::size_t faceCount;
    } cases[] = {
        {{0}, {0, 1, 2, Mesh::HOLE_END}, 3},
        {{3, 0}, {1, 2, 3, Mesh::HOLE_END}, 4},
        {{3}, {}, 1},
    };
    for (const Case& c : cases) {
        ComponentList components;
        for (std::uint32_t f : c.faces)
            components.push_back(faceOf(*m, f));
        ComponentMeshList out;
        createComponentMeshes(out, components);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->holes, c.holes);
        ASSERT_EQ(out[0]->faces.size(), c.faceCount);
        if (!c.holes.empty()) {
            // Source faces 0, 1 and 2 are the group in table order, so entry k of the new table
            // has to lead to source face k. For {3, 0}, entry 0 holds 1, and output face 1 is
            // source face 0.
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(corners(*out[0], out[0]->faces[c.holes[k]]), corners(*m, m->faces[k]));
        }
    }
}

TEST(ComponentMeshes, MaterialRanges) {
    const util::Material red = coloured(1.0), blue = coloured(0.2), blueAgain = coloured(0.2);
    std::unique_ptr<Mesh> m = strip();
    m->faceRangeMaterials = {red, blue, blueAgain};
    // Each range begins at the face of the same index, so every quad has a material of its own.
    m->faceRangeStarts = {0, 1, 2};
    {
        ComponentList all;
        for (std::uint32_t f : {0u, 1u, 2u})
            all.push_back(faceOf(*m, f));
        ComponentMeshList out;
        createComponentMeshes(out, all);
        ASSERT_EQ(out.size(), 1u);
        // The two equal consecutive materials make one range.
        EXPECT_EQ(out[0]->faceRangeStarts, (Mesh::IndexList{0, 1}));
        ASSERT_EQ(out[0]->faceRangeMaterials.size(), 2u);
        EXPECT_TRUE(util::haveEqualOwnValues(out[0]->faceRangeMaterials[0], red));
        EXPECT_TRUE(util::haveEqualOwnValues(out[0]->faceRangeMaterials[1], blue));
    }
    {
        ComponentList blues;
        // Picked in reverse, the faces bring blueAgain first and blue second. They still count as
        // one material because values are compared, not objects.
        blues.push_back(faceOf(*m, 2));
        blues.push_back(faceOf(*m, 1));
        ComponentMeshList out;
        createComponentMeshes(out, blues);
        // One material: no ranges, it becomes the default material.
        EXPECT_TRUE(out[0]->faceRangeMaterials.empty());
        EXPECT_TRUE(out[0]->faceRangeStarts.empty());
        EXPECT_TRUE(util::haveEqualOwnValues(out[0]->material, blue));
    }
}

TEST(ComponentMeshes, PointAndEdgeMeshesKeepOnlyUsedVertices) {
    const std::unique_ptr<Mesh> m = strip();
    // A material unlike the default one makes it visible if the source's material were carried
    // over.
    m->material = coloured(0.5);
    ComponentList vertices, all;
    extractVertexComponents(*m, all, false);
    // Vertex components come in vertex order, so index 6 is vertex 6. Taking 6 before 1 sets the
    // order of selection apart from the order in the source.
    vertices.push_back(std::move(all[6]));
    vertices.push_back(std::move(all[1]));
    ComponentMeshList out;
    createComponentMeshes(out, vertices);
    ASSERT_EQ(out.size(), 1u);
    const Mesh& points = *out[0];
    EXPECT_TRUE(points.faces.empty());
    EXPECT_TRUE(points.edges.empty());
    ASSERT_EQ(points.points.size(), 2u);
    // Vertices keep the source order, 1 then 6, while the points keep the order of selection. The
    // first point therefore refers to output vertex 1, which is source vertex 6.
    EXPECT_EQ(points.vertices, (Mesh::VertexList{m->vertices[1], m->vertices[6]}));
    EXPECT_EQ(points.vertices[points.points[0].vertexIndices[0]], m->vertices[6]);
    // Point and edge meshes take the empty shader's material, not the source's.
    EXPECT_TRUE(util::haveEqualOwnValues(points.material, util::makeDefaultMeshMaterial()));

    ComponentList edges;
    extractEdgeComponents(*m, edges, false);
    // Only the first edge stays, so two of the eight vertices are in use.
    edges.erase(edges.begin() + 1, edges.end());
    // The output list still holds the point mesh. New meshes are appended, which puts the edge
    // mesh at index 1.
    createComponentMeshes(out, edges);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[1]->points.empty());
    ASSERT_EQ(out[1]->edges.size(), 1u);
    EXPECT_EQ(out[1]->vertices.size(), 2u);
}

TEST(ComponentMeshes, GroupsFlattenDepthFirst) {
    const std::unique_ptr<Mesh> m = strip();
    auto inner = std::make_unique<GroupedComponent>();
    inner->addMember(faceOf(*m, 1));
    auto outer = std::make_unique<GroupedComponent>();
    outer->addMember(faceOf(*m, 2));
    // The inner group sits between two faces, so depth first gives 2, 1, 0, where taking the
    // direct members first would give 2, 0, 1.
    outer->addMember(std::move(inner));
    outer->addMember(faceOf(*m, 0));
    ComponentList flat;
    EXPECT_TRUE(outer->flattenInto(flat));
    // Members are moved out, not copied, so the group is empty afterwards.
    EXPECT_TRUE(outer->members.empty());
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_EQ(single(flat, 0).polygonIndex, 2u);
    EXPECT_EQ(single(flat, 1).polygonIndex, 1u);
    EXPECT_EQ(single(flat, 2).polygonIndex, 0u);

    // createComponentMeshes flattens groups in the list the same way.
    auto group = std::make_unique<GroupedComponent>();
    group->addMember(faceOf(*m, 2));
    group->addMember(faceOf(*m, 0));
    ComponentList list;
    list.push_back(faceOf(*m, 1));
    list.push_back(std::move(group));
    ComponentMeshList out;
    createComponentMeshes(out, list);
    // Grouping does not split the output: the single face and the group's members share a source
    // and end in one mesh, in the order 1, 2, 0.
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0]->faces.size(), 3u);
    EXPECT_EQ(corners(*out[0], out[0]->faces[1]), corners(*m, m->faces[2]));
}

} // namespace
