// Per-vertex polygon and edge lists, and vertex normals summed from them.
#include "../mesh/MeshTestSupport.h"
#include "util/mesh/MeshConnectivity.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;

void expectNear(const V3& a, const V3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

// Two perpendicular squares along the edge 0-3 (normals (0, 0, 1) and (1, 0, 0)) and a vertex 6
// that no face uses.
Mesh bentSquares() {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {5, 5, 5}},
                  {face({0, 1, 2, 3}), face({0, 3, 5, 4})});
}

TEST(VertexNormals, SharedSingleAndUnusedVertices) {
    Mesh m = bentSquares();
    std::vector<List> lists;
    m.buildVertexPolygonLists(lists);
    ASSERT_EQ(lists.size(), 7u);
    EXPECT_EQ(lists[0], (List{0, 1}));
    EXPECT_EQ(lists[1], (List{0}));
    EXPECT_TRUE(lists[6].empty());

    // A single face's stored normal is taken as it stands, not normalised again.
    m.faces[1].normal = {2, 0, 0};
    Mesh::VertexList normals;
    m.computeVertexNormalsFromFaces(Mesh::HoleMap(m.holes), lists, normals);
    ASSERT_EQ(normals.size(), 7u);
    const float d = std::sqrt(0.8f);
    expectNear(normals[0], {d, 0, d / 2}); // (2, 0, 1) normalised
    expectNear(normals[4], {2, 0, 0});
    expectNear(normals[1], {0, 0, 1});
    expectNear(normals[6], {0, 1, 0});
    m.faces[1].normal = {1, 0, 0};
    m.computeVertexNormalsFromFaces(Mesh::HoleMap(m.holes), lists, normals);
    expectNear(normals[3], {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
}

TEST(VertexNormals, HoleTouchingItsOuterFaceCountsNegated) {
    // The hole (face 1, normal (0, 0, -1)) shares corner 0 with its outer square.
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 2, 0}, {2, 1, 0}},
                    {face({0, 1, 2, 3}), face({0, 4, 5})}, {0, 1, Mesh::HOLE_END});
    const Mesh::HoleMap holes(m.holes);
    std::vector<List> lists;
    m.buildVertexPolygonLists(lists);
    EXPECT_EQ(lists[0], (List{0, 1}));
    Mesh::VertexList normals;
    m.computeVertexNormalsFromFaces(holes, lists, normals);
    expectNear(normals[0], {0, 0, 1}); // summed without the negation it would vanish
    expectNear(normals[4], {0, 0, 1}); // the hole alone, negated

    // With the hole map the lists leave hole faces out; with a bit set only set vertices get one.
    boost::dynamic_bitset<> selected(6);
    selected.set(0).set(4);
    m.buildVertexPolygonLists(lists, &holes, &selected);
    EXPECT_EQ(lists[0], (List{0}));
    EXPECT_TRUE(lists[1].empty());
    EXPECT_TRUE(lists[4].empty());
}

TEST(VertexNormals, PointsAreThePrimaryPolygons) {
    Mesh m = bentSquares();
    m.points = {Mesh::Polygon(6, V3(0, 0, -1)), Mesh::Polygon(0, V3(0, -1, 0))};
    std::vector<List> lists;
    m.buildVertexPolygonLists(lists);
    EXPECT_EQ(lists[6], (List{0}));
    EXPECT_EQ(lists[0], (List{1}));
    EXPECT_TRUE(lists[1].empty()); // the faces are ignored
    Mesh::VertexList normals;
    m.computeVertexNormalsFromFaces(Mesh::HoleMap(m.holes), lists, normals);
    expectNear(normals[6], {0, 0, -1});
}

TEST(VertexNormals, EdgeListsHoldBothEnds) {
    Mesh m = bentSquares();
    const util::MeshConnectivity connectivity(m);
    std::vector<List> lists;
    m.buildVertexEdgeLists(lists, connectivity);
    ASSERT_EQ(lists.size(), 7u);
    // Vertex 0 ends edges 0-1, 3-0 and 0-4 of the second face; edge 0-3 is met once.
    ASSERT_EQ(lists[0].size(), 3u);
    for (std::uint32_t e : lists[0]) {
        const util::MeshConnectivity::Edge& edge = connectivity.edges[e];
        EXPECT_TRUE(edge.first == 0 || edge.second == 0);
    }
    EXPECT_TRUE(lists[6].empty());
    boost::dynamic_bitset<> selected(7);
    selected.set(1);
    m.buildVertexEdgeLists(lists, connectivity, &selected);
    EXPECT_TRUE(lists[0].empty());
    EXPECT_EQ(lists[1].size(), 2u);
}

} // namespace
