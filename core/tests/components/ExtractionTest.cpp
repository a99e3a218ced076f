// Extraction of faces, edges, face edges, vertices and holes from one component mesh: counts,
// order, border/inside and roof classes, normals. Border edges are checked against CGAL's border
// halfedges of the same polygon soup.
#include "ComponentFixtures.h"

#include "testsupport/CapturingLogHandler.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using namespace comptest;
using SurfaceMesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;
using EdgeSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

// The edges CGAL finds on the border of the faces (hole faces included), by vertex index.
EdgeSet cgalBorderEdges(const Mesh& mesh) {
    SurfaceMesh sm;
    for (const V3& v : mesh.vertices)
        sm.add_vertex(SurfaceMesh::Point(v.x, v.y, v.z));
    for (const Mesh::Polygon& f : mesh.faces) {
        std::vector<SurfaceMesh::Vertex_index> corners;
        for (std::uint32_t v : f.vertexIndices)
            corners.push_back(SurfaceMesh::Vertex_index(v));
        EXPECT_NE(sm.add_face(corners), SurfaceMesh::null_face()) << "not a manifold fixture";
    }
    EdgeSet border;
    for (SurfaceMesh::Edge_index e : sm.edges())
        if (sm.is_border(e)) {
            const std::uint32_t a = sm.vertex(e, 0), b = sm.vertex(e, 1);
            border.insert({std::min(a, b), std::max(a, b)});
        }
    return border;
}

EdgeSet edgesWithClass(const ComponentList& edges, std::int32_t bit) {
    EdgeSet out;
    for (std::size_t i = 0; i < edges.size(); ++i)
        if ((single(edges, i).classes & bit) != 0)
            out.insert(pairOf(single(edges, i).getPolygon()));
    return out;
}

// The cube with a hole in its top face: every outer edge of the top is shared, the hole's are not.
std::unique_ptr<Mesh> cubeWithHoleInTop() {
    std::unique_ptr<Mesh> m = cube8();
    for (V3 v : {V3(0.25f, 1, 0.25f), V3(0.25f, 1, 0.75f), V3(0.75f, 1, 0.75f), V3(0.75f, 1, 0.25f)})
        m->vertices.push_back(v);
    m->faces.push_back(face({8, 11, 10, 9})); // top is face 3 (3, 7, 6, 2) facing +y
    m->holes = {3, 6, Mesh::HOLE_END};
    m->updateFaceNormals();
    return m;
}

std::unique_ptr<Mesh> polylines() {
    return std::make_unique<Mesh>("lines", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                                  Mesh::PolygonList{Mesh::Polygon(0u, 1u, V3()), Mesh::Polygon(1u, 2u, V3())},
                                  Mesh::PolygonList{}, util::Material(util::Shader::getEmptyShader()));
}

enum Kind { V, E, FE, F, FN, H }; // FN: faces with non-face meshes

ComponentList extract(Kind kind, const Mesh& mesh, bool flag) {
    ComponentList out;
    switch (kind) {
    case V: extractVertexComponents(mesh, out, flag); break;
    case E: extractEdgeComponents(mesh, out, flag); break;
    case FE: extractFaceEdgeComponents(mesh, out, flag); break;
    case F: extractFaceComponents(mesh, out, flag, false); break;
    case FN: extractFaceComponents(mesh, out, flag, true); break;
    case H: extractHoleComponents(mesh, out); break;
    }
    return out;
}

TEST(ComponentExtraction, CountsAndBorderClasses) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Mesh>()> mesh;
        Kind kind;
        std::size_t count, border, inside;
    } cases[] = {
        {"cube8 e", cube8, E, 12, 0, 12},
        {"cube8 f", cube8, F, 6, 0, 6},
        {"cube8 v", cube8, V, 8, 0, 8},
        {"cube8 fe", cube8, FE, 24, 0, 24},
        // Edges are told apart by vertex index, not by position.
        {"cube24 e", cube24, E, 24, 24, 0},
        {"cube24 f", cube24, F, 6, 6, 0},
        {"quad f", quad, F, 1, 1, 0},
        {"quad e", quad, E, 4, 4, 0},
        {"quad fe", quad, FE, 4, 4, 0},
        {"quad v", quad, V, 4, 4, 0},
        {"quad h", quad, H, 0, 0, 0},
        // The hole face is no face component; its edges make the top border.
        {"holed cube f", cubeWithHoleInTop, F, 6, 1, 5},
        {"holed cube h", cubeWithHoleInTop, H, 1, 0, 0},
        {"holed cube e", cubeWithHoleInTop, E, 16, 4, 12},
        {"lines e", polylines, E, 2, 2, 0},
        {"lines f", polylines, F, 0, 0, 0},
        {"lines f+", polylines, FN, 2, 2, 0},
        {"lines fe", polylines, FE, 0, 0, 0},
        {"lines h", polylines, H, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<Mesh> mesh = c.mesh();
        const ComponentList out = extract(c.kind, *mesh, true);
        ASSERT_EQ(out.size(), c.count) << c.name;
        std::size_t border = 0, inside = 0;
        for (const auto& comp : out) {
            border += (comp->classes & Component::BORDER) != 0;
            inside += (comp->classes & Component::INSIDE) != 0;
        }
        EXPECT_EQ(border, c.border) << c.name;
        EXPECT_EQ(inside, c.inside) << c.name;
        // Without classification only edges carry classes.
        if (c.kind != E && c.kind != FN) {
            for (const auto& comp : extract(c.kind, *mesh, false))
                EXPECT_EQ(comp->classes, 0) << c.name;
        }
    }
    const std::unique_ptr<Mesh> holed = cubeWithHoleInTop();
    const ComponentList faces = extract(F, *holed, true);
    EXPECT_EQ(single(faces, 3).classes, Component::BORDER); // the top
    EXPECT_EQ(single(extract(H, *holed, false), 0).polygonIndex, 6u);
}

TEST(ComponentExtraction, BorderEdgesAreCGALBorderHalfedges) {
    for (const auto& make : {cube8, cube24, quad, quadWithHole, gableRoof, hipRoof, valleyRoof, cubeWithHoleInTop}) {
        const std::unique_ptr<Mesh> mesh = make();
        const ComponentList edges = extract(E, *mesh, true);
        const EdgeSet border = edgesWithClass(edges, Component::BORDER);
        EXPECT_EQ(border, cgalBorderEdges(*mesh));
        // Every other edge is inside, and each distinct edge appears once.
        EXPECT_EQ(border.size() + edgesWithClass(edges, Component::INSIDE).size(), edges.size());
    }
}

TEST(ComponentExtraction, EdgeOrderRunsAgainstTheFirstFace) {
    const std::unique_ptr<Mesh> mesh = quad();
    const ComponentList edges = extract(E, *mesh, false);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(single(edges, 0).getPolygon().vertexIndices, (Mesh::IndexList{1, 0}));
    EXPECT_EQ(single(edges, 1).getPolygon().vertexIndices, (Mesh::IndexList{2, 1}));
    EXPECT_EQ(single(edges, 3).getPolygon().vertexIndices, (Mesh::IndexList{0, 3}));
    // Up vectors of the cube's edges: unit, perpendicular to the edge, between the two faces.
    const std::unique_ptr<Mesh> cube = cube8();
    for (const auto& comp : extract(E, *cube, false)) {
        const auto& c = static_cast<const SingleComponent&>(*comp);
        const Mesh::IndexList& vi = c.getPolygon().vertexIndices;
        const V3 d = cube->vertices[vi[1]] - cube->vertices[vi[0]];
        const V3 up = c.getPolygon().normal;
        EXPECT_NEAR(up.length(), 1.f, 1e-6f);
        EXPECT_NEAR(V3::dot(up, d), 0.f, 1e-6f);
        // Points from the cube's centre outwards, half-way between the two faces.
        const V3 mid = (cube->vertices[vi[0]] + cube->vertices[vi[1]]) * 0.5f - V3(0.5f, 0.5f, 0.5f);
        EXPECT_NEAR(V3::dot(up, mid), std::sqrt(0.5f), 1e-6f);
    }
}

TEST(ComponentExtraction, ShortEdgesAreDroppedWithADebugLine) {
    testsupport::CapturingLogHandler log;
    // A pentagon whose last edge is 0.0005 long.
    const std::unique_ptr<Mesh> mesh =
        faceMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0.0005f, 0, 0}}, {face({0, 1, 2, 3, 4})});
    EXPECT_EQ(extract(E, *mesh, false).size(), 4u);
    const std::vector<std::wstring> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"extractEdgeComponents() : edge with zero length [0.000500, limit = 0.000800] "
                               L"encountered, ignoring."),
              std::wstring::npos)
        << std::string(messages[0].begin(), messages[0].end());
    // Face edges keep it.
    EXPECT_EQ(extract(FE, *mesh, false).size(), 5u);
}

TEST(ComponentExtraction, RoofClasses) {
    using Classes = std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t>;
    const std::int32_t eave = Component::BORDER | Component::EAVE, border = Component::BORDER;
    const std::int32_t ridge = Component::INSIDE | Component::RIDGE, hip = Component::INSIDE | Component::HIP;
    const std::int32_t valley = Component::INSIDE | Component::VALLEY;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Mesh>()> mesh;
        Classes expected;
    } cases[] = {
        {"gable",
         gableRoof,
         {{{0, 1}, eave},
          {{2, 3}, eave},
          {{4, 5}, ridge},
          {{0, 4}, border},
          {{1, 5}, border},
          {{2, 5}, border},
          {{3, 4}, border}}},
        {"hip",
         hipRoof,
         {{{0, 1}, eave},
          {{2, 3}, eave},
          {{0, 3}, eave},
          {{1, 2}, eave},
          {{4, 5}, ridge},
          {{0, 4}, hip},
          {{3, 4}, hip},
          {{1, 5}, hip},
          {{2, 5}, hip}}},
        {"valley",
         valleyRoof,
         {{{0, 1}, eave},
          {{4, 5}, eave},
          {{2, 3}, valley},
          {{0, 3}, border},
          {{1, 2}, border},
          {{3, 5}, border},
          {{2, 4}, border}}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<Mesh> mesh = c.mesh();
        const ComponentList edges = extract(E, *mesh, true);
        Classes found;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const Mesh::Polygon& p = single(edges, i).getPolygon();
            found[pairOf(p)] = edges[i]->classes;
            // Inside edges run from their lower end to their higher end (equal heights swapped).
            if ((edges[i]->classes & Component::INSIDE) != 0) {
                EXPECT_LE(mesh->vertices[p.vertexIndices[0]].y, mesh->vertices[p.vertexIndices[1]].y) << c.name;
            }
        }
        EXPECT_EQ(found, c.expected) << c.name;
        // Without roof edges no roof bit is set.
        for (const auto& comp : extract(E, *mesh, false))
            EXPECT_EQ(comp->classes & ~(Component::BORDER | Component::INSIDE), 0) << c.name;
    }
    // The ridge of the gable, [5, 4] as extracted, is exchanged to [4, 5]: equal heights swap too.
    const std::unique_ptr<Mesh> gable = gableRoof();
    const ComponentList plain = extract(E, *gable, false), roof = extract(E, *gable, true);
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (pairOf(single(plain, i).getPolygon()) == std::make_pair(4u, 5u)) {
            EXPECT_EQ(single(plain, i).getPolygon().vertexIndices, (Mesh::IndexList{5, 4}));
            EXPECT_EQ(single(roof, i).getPolygon().vertexIndices, (Mesh::IndexList{4, 5}));
        }
}

TEST(ComponentExtraction, MeshWithFacesAndPolylinesReferencesItsPolylines) {
    // One face and three polylines: the components of the non-face list refer to the polylines,
    // and turn back into an edge mesh without the face's hole group.
    std::unique_ptr<Mesh> mesh = quadWithHole();
    mesh->edges = {Mesh::Polygon(0u, 2u, V3()), Mesh::Polygon(1u, 3u, V3()), Mesh::Polygon(4u, 6u, V3())};
    ComponentList out = extract(FN, *mesh, false);
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(single(out, i).getPolygon().vertexIndices, mesh->edges[i].vertexIndices);
    ComponentMeshList meshes;
    createComponentMeshes(meshes, out);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->edges.size(), 3u);
    EXPECT_TRUE(meshes[0]->faces.empty());
    EXPECT_TRUE(meshes[0]->holes.empty());
}

TEST(ComponentExtraction, SecondMeshLeavesTheFirstMeshsComponents) {
    const std::unique_ptr<Mesh> a = gableRoof(), b = hipRoof();
    const ComponentList alone = extract(E, *a, true);
    ComponentList both;
    extractEdgeComponents(*a, both, true);
    extractEdgeComponents(*b, both, true);
    ASSERT_EQ(both.size(), alone.size() + 9);
    for (std::size_t i = 0; i < both.size(); ++i) {
        EXPECT_EQ(single(both, i).mesh, i < alone.size() ? a.get() : b.get());
        if (i < alone.size()) {
            EXPECT_EQ(both[i]->classes, alone[i]->classes);
            EXPECT_EQ(single(both, i).getPolygon().vertexIndices, single(alone, i).getPolygon().vertexIndices);
        }
    }
}

TEST(ComponentExtraction, FaceEdgeAndVertexNormals) {
    // Face edges lie in the face plane and point away from it.
    const std::unique_ptr<Mesh> mesh = quad();
    const V3 centre(0.5f, 0, 0.5f);
    const ComponentList faceEdges = extract(FE, *mesh, false);
    for (std::size_t i = 0; i < faceEdges.size(); ++i) {
        const Mesh::Polygon& p = single(faceEdges, i).getPolygon();
        EXPECT_EQ(p.vertexIndices,
                  (Mesh::IndexList{mesh->faces[0].vertexIndices[i], mesh->faces[0].vertexIndices[(i + 1) % 4]}));
        const V3 mid = (mesh->vertices[p.vertexIndices[0]] + mesh->vertices[p.vertexIndices[1]]) * 0.5f;
        EXPECT_FLOAT_EQ(V3::dot(p.normal, mid - centre), 0.5f);
        EXPECT_EQ(p.normal.y, 0.f);
    }
    // A hole's face edges take the hole's negated normal: they point into the hole.
    const std::unique_ptr<Mesh> holed = quadWithHole();
    const ComponentList holeEdges = extract(FE, *holed, false);
    ASSERT_EQ(holeEdges.size(), 8u);
    const Mesh::Polygon& rim = single(holeEdges, 4).getPolygon(); // hole edge (1,0,1) -> (3,0,1)
    EXPECT_EQ(rim.normal, V3(0, 0, 1));

    // Vertices: the cube corner sums its three faces, a vertex of no polygon gets (0, 1, 0).
    std::unique_ptr<Mesh> cube = cube8();
    cube->vertices.push_back({5, 5, 5});
    const ComponentList vertices = extract(V, *cube, true);
    ASSERT_EQ(vertices.size(), 9u);
    const float third = 1.f / std::sqrt(3.f);
    const V3 n0 = single(vertices, 0).getPolygon().normal;
    EXPECT_NEAR(n0.x, -third, 1e-6f);
    EXPECT_NEAR(n0.y, -third, 1e-6f);
    EXPECT_NEAR(n0.z, -third, 1e-6f);
    EXPECT_EQ(single(vertices, 8).getPolygon().normal, V3(0, 1, 0));
    EXPECT_EQ(single(vertices, 8).getPolygon().vertexIndices, (Mesh::IndexList{8}));
    EXPECT_EQ(vertices[8]->classes, Component::INSIDE);
}

} // namespace
