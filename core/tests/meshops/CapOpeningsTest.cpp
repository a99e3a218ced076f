// Caps for the openings of cut meshes, on hand-made fixtures as a cut leaves them: the faces of
// the kept part with the vertices on the cutting plane marked.
#include "MeshOpsSupport.h"
#include "util/meshops/EdgeLoops.h"

#include <CGAL/Polygon_2.h>
#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

using namespace meshops;

namespace {

using Edges = Mesh::DirectedEdgeList;

// The lower half of the unit cube, cut at y = 0.5: bottom and four sides, with per-face normals
// and texture coordinates in set 0; vertices 4 to 7 lie on the cut.
Mesh lowerHalfCube() {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0.5f, 0}, {1, 0.5f, 0}, {1, 0.5f, 1}, {0, 0.5f, 1}},
                    {face({0, 1, 2, 3}), face({3, 2, 6, 7}), face({2, 1, 5, 6}), face({1, 0, 4, 5}), face({0, 3, 7, 4})});
    for (Mesh::Polygon& f : m.faces) {
        m.normals.push_back(f.normal);
        f.normalIndices.assign(4, static_cast<std::uint32_t>(m.normals.size() - 1));
        f.uvIndices.edit(0) = {0, 1, 2, 3};
    }
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return m;
}

util::VertexSelection marks(std::size_t n, std::initializer_list<std::uint32_t> on) {
    util::VertexSelection s(n);
    for (std::uint32_t v : on)
        s.set(v);
    return s;
}

} // namespace

TEST(CapOpenings, LowerHalfOfACubeIsClosed) {
    Mesh m = lowerHalfCube();
    Edges edges;
    m.collectMarkedEdges({0, 1, 2, 3, 4}, marks(8, {4, 5, 6, 7}), edges);
    ASSERT_EQ(edges.size(), 4u);
    const std::size_t normalsBefore = m.normals.size();
    m.capOpenings(edges);
    EXPECT_TRUE(edges.empty());
    ASSERT_EQ(m.faces.size(), 6u);
    const Mesh::Polygon& cap = m.faces[5];
    EXPECT_TRUE(cap.normal == V3(0, 1, 0));
    // Every cap edge runs against a side's traversal of it.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t a = cap.vertexIndices[i], b = cap.vertexIndices[(i + 1) % 4];
        bool against = false;
        for (std::size_t f = 1; f < 5; ++f)
            for (std::size_t k = 0; k < 4; ++k)
                against = against || (m.faces[f].vertexIndices[k] == b && m.faces[f].vertexIndices[(k + 1) % 4] == a);
        EXPECT_TRUE(against) << i;
    }
    ASSERT_EQ(m.normals.size(), normalsBefore + 1);
    EXPECT_TRUE(m.normals.back() == V3(0, 1, 0));
    EXPECT_EQ(cap.normalIndices, Mesh::IndexList(4, static_cast<std::uint32_t>(normalsBefore)));
    EXPECT_TRUE(m.uvSets[0].back() == util::Vector2<float>(0, 0));
    EXPECT_EQ(cap.uvIndices[0], Mesh::IndexList(4, 4u));
    EXPECT_TRUE(cap.uvIndices[1].empty());
    EXPECT_TRUE(m.holes.empty());

    SurfaceMesh sm;
    ASSERT_TRUE(toSurfaceMesh(m, sm));
    EXPECT_TRUE(CGAL::is_closed(sm));
    EXPECT_TRUE(CGAL::Polygon_mesh_processing::is_outward_oriented(sm));
    EXPECT_NEAR(CGAL::Polygon_mesh_processing::volume(sm), 0.5, 1e-6);
}

TEST(CapOpenings, TunnelGivesAHole) {
    // The lower half of the box [0, 3] x [0, 1] x [0, 3] with a square tunnel [1, 2] x [1, 2] cut
    // at y = 1: outer walls facing out, tunnel walls facing the tunnel's axis.
    Mesh m("m");
    for (float y : {0.f, 1.f}) {
        for (const V3& p : {V3(0, 0, 0), V3(3, 0, 0), V3(3, 0, 3), V3(0, 0, 3), V3(1, 0, 1), V3(2, 0, 1), V3(2, 0, 2),
                            V3(1, 0, 2)})
            m.vertices.push_back({p.x, y, p.z});
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t n = (k + 1) % 4;
        m.faces.push_back(face({n, k, k + 8, n + 8}));                 // outer wall
        m.faces.push_back(face({4 + k, 4 + n, 12 + n, 12 + k}));       // tunnel wall
    }
    m.updateFaceNormals();
    Edges edges;
    m.collectMarkedEdges({0, 1, 2, 3, 4, 5, 6, 7}, marks(16, {8, 9, 10, 11, 12, 13, 14, 15}), edges);
    ASSERT_EQ(edges.size(), 8u);
    m.capOpenings(edges);
    ASSERT_EQ(m.faces.size(), 10u);
    const Mesh::Polygon& outer = m.faces[8];
    const Mesh::Polygon& inner = m.faces[9];
    EXPECT_TRUE(outer.normal == V3(0, 1, 0));
    EXPECT_TRUE(inner.normal == V3(0, -1, 0));
    EXPECT_EQ(m.holes, (Mesh::IndexList{8, 9, Mesh::HOLE_END}));
    // CGAL agrees that the hole lies inside its outer cap.
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    CGAL::Polygon_2<Kernel> outline;
    for (std::uint32_t v : outer.vertexIndices)
        outline.push_back({m.vertices[v].x, m.vertices[v].z});
    for (std::uint32_t v : inner.vertexIndices)
        EXPECT_EQ(outline.bounded_side({m.vertices[v].x, m.vertices[v].z}), CGAL::ON_BOUNDED_SIDE);
}

TEST(CapOpenings, LoopShapes) {
    struct Case {
        const char* name;
        Edges edges;
        std::size_t caps;
    };
    // Vertices: a square 0-3, a second square 4-7 sharing vertex 0's place through vertex 0
    // itself (figure eight), and a tiny triangle 8-10.
    const Mesh::VertexList vertices{{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0, 0, -1}, {-1, 0, 0}, {-1, 0, 1},
                                    {0, 0, 1}, {0, 0, 0}, {5, 0, 0}, {5.001f, 0, 0}, {5, 0, -0.0001f}};
    const Case cases[] = {
        {"two edges", {{0, 1}, {1, 0}}, 0},
        {"open chain", {{0, 1}, {1, 2}, {2, 3}}, 0},
        {"figure eight", {{3, 0}, {0, 4}, {4, 5}, {5, 6}, {6, 0}, {0, 1}, {1, 2}, {2, 3}}, 2},
        {"tiny", {{8, 10}, {10, 9}, {9, 8}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m("m", vertices, {});
        Edges edges = c.edges;
        m.capOpenings(edges);
        EXPECT_EQ(m.faces.size(), c.caps);
        for (const Mesh::Polygon& cap : m.faces)
            EXPECT_EQ(cap.vertexIndices.size(), 4u);
        EXPECT_TRUE(m.holes.empty());
    }
}

TEST(CapOpenings, NestedCapsOfOneOrientationStayApart) {
    Mesh m("m", {{0, 0, 0}, {0, 0, 3}, {3, 0, 3}, {3, 0, 0}, {1, 0, 1}, {1, 0, 2}, {2, 0, 2}, {2, 0, 1}}, {});
    Edges edges{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
    m.capOpenings(edges);
    EXPECT_EQ(m.faces.size(), 2u);
    EXPECT_TRUE(m.holes.empty());
    // Reversed, the inner one becomes a hole.
    Mesh r("m", m.vertices, {});
    Edges reversed{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 7}, {7, 6}, {6, 5}, {5, 4}};
    r.capOpenings(reversed);
    EXPECT_EQ(r.holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
}

TEST(ExtractEdgeLoops, CyclesClosingInsideALoopAreKept) {
    // The chain runs into the middle of itself at vertex 1: the edge before goes back.
    Edges edges{{0, 1}, {1, 2}, {2, 3}, {3, 1}, {9, 0}};
    std::vector<Edges> loops;
    util::extractEdgeLoops(edges, loops);
    ASSERT_EQ(loops.size(), 1u);
    std::vector<std::uint32_t> from;
    for (const auto& e : loops[0])
        from.push_back(e.from);
    EXPECT_EQ(from, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_TRUE(edges.empty());
}

TEST(CollectEdgesInPlane, EdgesOfAllFacesOnThePlane) {
    Mesh m = lowerHalfCube();
    Mesh::Polygon plane = face({4});
    plane.normal = {0, 1, 0};
    Edges edges;
    m.collectEdgesInPlane(plane, edges, 1e-4f);
    ASSERT_EQ(edges.size(), 4u);
    Edges marked;
    m.collectMarkedEdges({0, 1, 2, 3, 4}, marks(8, {4, 5, 6, 7}), marked);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(edges[i].from, marked[i].from);
        EXPECT_EQ(edges[i].to, marked[i].to);
    }
}
