#include "MeshOpsSupport.h"

#include <gtest/gtest.h>

using namespace meshops;

namespace {

// A quad whose top edge (corner 2 to corner 3) has the given length.
Mesh quadWithTopEdge(float length) {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1 - length, 1, 0}}, {face({0, 1, 2, 3})});
}

} // namespace

TEST(ShortEdgeCollapse, ToleranceIsInclusiveAndNegativeDoesNothing) {
    struct Case {
        float tolerance, edge;
        std::uint64_t collapses;
    };
    const Case cases[] = {
        {-1.f, 0.f, 0},     // negative: nothing, not even a zero-length edge
        {0.f, 0.f, 1},      // zero: only edges of length exactly 0
        {0.f, 1e-4f, 0},    //
        {0.5f, 0.5f, 1},    // squared length equal to the squared tolerance
        {0.4999f, 0.5f, 0}, //
        {8e-4f, 5e-4f, 1},  //
    };
    for (const Case& c : cases) {
        Mesh m = quadWithTopEdge(c.edge);
        EXPECT_EQ(m.collapseShortEdges(c.tolerance), c.collapses) << c.tolerance << " " << c.edge;
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.faces[0].vertexIndices.size(), 4 - c.collapses) << c.tolerance << " " << c.edge;
        EXPECT_EQ(m.vertices.size(), 4 - c.collapses);
    }
}

TEST(ShortEdgeCollapse, UnchangedMeshKeepsItsCaches) {
    Mesh m = quadWithTopEdge(0.5f);
    const util::AABB<float>* box = &m.getBoundingBox();
    EXPECT_EQ(m.collapseShortEdges(0.1f), 0u);
    EXPECT_EQ(m.cache.boundingBox.get(), box);
}

TEST(ShortEdgeCollapse, TriangleWithShortEdgeIsRemoved) {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 5e-4f, 0}}, {face({0, 1, 2})});
    EXPECT_EQ(m.collapseShortEdges(8e-4f), 1u);
    EXPECT_TRUE(m.faces.empty());
    EXPECT_TRUE(m.vertices.empty());
}

TEST(ShortEdgeCollapse, ChainCollapsesInTurn) {
    // 2-3 (3e-4) goes first; the edge from 4 to the survivor (7e-4) is re-keyed and goes next.
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.9997f, 1, 0}, {0.9993f, 1, 0}, {0, 1, 0}},
                    {face({0, 1, 2, 3, 4, 5})});
    EXPECT_EQ(m.collapseShortEdges(8e-4f), 2u);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 4u);
    EXPECT_EQ(m.vertices.size(), 4u);
}

TEST(ShortEdgeCollapse, RepeatedCornerIsNoEdgeToCollapse) {
    // Corner 1 is repeated in place; its edge to itself must neither count nor kill the short
    // edge 1-2 beside it.
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 5e-4f, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 1, 2, 3, 4})});
    EXPECT_EQ(m.collapseShortEdges(8e-4f), 1u);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 4u);
    EXPECT_EQ(m.vertices.size(), 4u);
}

TEST(ShortEdgeCollapse, BorderVertexHoldsItsPlace) {
    // 3 x 3 grid; the centre vertex lies 5e-4 above the middle of the bottom border.
    Mesh m = grid(3);
    m.vertices[4] = {1.f, 5e-4f, 0.f};
    m.updateFaceNormals();
    EXPECT_EQ(m.collapseShortEdges(8e-4f), 1u);
    EXPECT_TRUE(hasVertexAt(m, {1, 0, 0}));
    EXPECT_FALSE(hasVertexAt(m, {1, 5e-4f, 0}));
    // The outline is untouched, so the covered area stays the full 2 x 2.
    EXPECT_NEAR(cgalArea(m), 4.0, 1e-6);
}

TEST(ShortEdgeCollapse, EqualErrorsKeepTheHigherIndex) {
    // Two interior vertices of a flat grid: both errors are 0, vertex 6 survives.
    Mesh m = grid(4);
    m.vertices[6] = {1.0005f, 1.f, 0.f};
    m.updateFaceNormals();
    EXPECT_EQ(m.collapseShortEdges(8e-4f), 1u);
    EXPECT_TRUE(hasVertexAt(m, {1.0005f, 1, 0}));
    EXPECT_FALSE(hasVertexAt(m, {1, 1, 0}));
    EXPECT_EQ(m.vertices.size(), 15u);
}

TEST(ShortEdgeCollapse, ClosedMeshStaysClosed) {
    Mesh m = cube();
    m.vertices[6] = {1.f, 1.f, 5e-4f};
    m.updateFaceNormals();
    EXPECT_EQ(m.collapseShortEdges(8e-4f), 1u);
    EXPECT_EQ(m.vertices.size(), 7u);
    SurfaceMesh sm;
    ASSERT_TRUE(toSurfaceMesh(m, sm));
    EXPECT_TRUE(CGAL::is_closed(sm));
    EXPECT_TRUE(CGAL::Polygon_mesh_processing::is_outward_oriented(sm));
}

TEST(ShortEdgeCollapse, CollapsedHoleLeavesTheTable) {
    // A triangular hole with one short edge is emptied and its table entry goes with it.
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1.0005f, 0}},
                    {face({0, 1, 2, 3}), face({4, 6, 5})}, {0, 1, Mesh::HOLE_END});
    EXPECT_EQ(m.collapseShortEdges(8e-4f), 1u);
    EXPECT_EQ(m.faces.size(), 1u);
    EXPECT_TRUE(m.holes.empty());
    EXPECT_EQ(m.vertices.size(), 4u);
}
