/*
 * Builds small graphs by hand or from multipolygons and reads their connectivity back through
 * half-edge indices. The two directions of an edge differ only in the lowest bit of the index, and
 * the half-edges leaving a point form a cycle through next. Interior flags select the half-edges
 * that bound the area, which the area tests compare with values worked out by hand. The last test
 * covers the vertex table that goes with the graph, where interpolated vertices receive an index
 * first and their data later.
 */
#include "PolygonFixtures.h"

#include "util/poly2d/graph/EdgeGraph.h"
#include "util/poly2d/graph/InputSpaceVertices.h"
#include "util/poly2d/graph/PolygonPointTransformer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace util::poly2d;
using namespace areasplittest;
constexpr std::uint32_t NONE = EdgeGraph::NONE;

// Hands positions through unchanged, so graph coordinates can be compared exactly with the
// fixtures. The pointer does not own the polygon and is null until setPolygon is called, which
// must happen before transform.
struct Identity final : PolygonPointTransformer {
    void setPolygon(const MultiPolygon& m) override { polygon = &m; }
    Point transform(std::uint32_t v) const override { return (*polygon->position)[v]; }
    const MultiPolygon* polygon = nullptr;
};

// Targets of the half-edges leaving v in rotation order.
std::vector<Point> rotation(const EdgeGraph& g, std::uint32_t v) {
    std::vector<Point> out;
    const std::uint32_t first = g.firstHalfEdge(v);
    // The empty test lets the loop start although h equals first; after that, returning to first
    // ends it. The point needs at least one edge, since first would otherwise be NONE.
    for (std::uint32_t h = first; out.empty() || h != first; h = g.edge(h).next)
        out.push_back(g.position(g.edge(h).target));
    return out;
}

TEST(EdgeGraph, PointsAreKeyedByExactPosition) {
    EdgeGraph g;
    EXPECT_EQ(g.addPoint({1, 1}), std::make_pair(0u, true));
    EXPECT_EQ(g.addPoint({1, 1}), std::make_pair(0u, false));
    EXPECT_EQ(g.addPoint({1, std::nextafter(1.0, 2.0)}).first, 1u) << "the last bit differs";
    EXPECT_EQ(g.addPoint({0.0, 0.0}).first, 2u);
    EXPECT_EQ(g.addPoint({-0.0, 0.0}), std::make_pair(2u, false)) << "-0 is +0";
    EXPECT_EQ(g.firstHalfEdge(0), NONE);
}

TEST(EdgeGraph, AnglesAndRotationOrder) {
    EdgeGraph g;
    const std::uint32_t o = g.addPoint({0, 0}).first;
    // Added west, south, east, north, so the expected north, east, south, west cannot come from
    // insertion order.
    const Point targets[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    std::uint32_t east = NONE;
    for (const Point& t : targets) {
        const std::uint32_t h = g.addEdge(o, g.addPoint(t).first);
        EXPECT_EQ(h % 2, 0u);
        if (t.x == 1)
            east = h;
    }
    // Angles are compared without tolerance, so pi is computed instead of typed as a rounded
    // literal.
    const double pi = std::atan2(0.0, -1.0);
    EXPECT_EQ(g.edge(east).angle, pi / 2);
    EXPECT_EQ(g.edge(east ^ 1).angle, -pi / 2);
    EXPECT_EQ(rotation(g, o), (std::vector<Point>{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}));
}

TEST(EdgeGraph, SplitEdgeKeepsParityAndRotations) {
    for (std::uint32_t parity : {0u, 1u}) {
        EdgeGraph g;
        const std::uint32_t a = g.addPoint({0, 0}).first, b = g.addPoint({2, 0}).first;
        g.addEdge(a, g.addPoint({0, 1}).first);
        const std::uint32_t h = g.addEdge(a, b) ^ parity; // a -> b, or b -> a
        g.setInterior(h, true);
        g.edge(h).inputPoint = 5;
        // Read before the split, because afterwards h starts at the new point.
        const std::uint32_t o = g.origin(h), t = g.edge(h).target;
        const std::uint32_t n = g.addPoint({1, 0}).first;
        // The returned half-edge covers the first part and h keeps the second. For parity 0 that
        // is (0,0) to (1,0) and (1,0) to (2,0); for parity 1 it is (2,0) to (1,0) and (1,0) to
        // (0,0).
        const std::uint32_t na = g.splitEdge(h, n);
        EXPECT_EQ(na % 2, parity) << parity;
        EXPECT_EQ(g.origin(na), o);
        EXPECT_EQ(g.edge(na).target, n);
        // The input point belongs to the origin, so it moves to na, and h, now starting at a new
        // point, has none.
        EXPECT_EQ(g.edge(na).inputPoint, 5u);
        EXPECT_TRUE(g.isInterior(na));
        EXPECT_EQ(g.origin(h), n);
        EXPECT_EQ(g.edge(h).target, t);
        EXPECT_EQ(g.edge(h).inputPoint, NONE);
        EXPECT_FALSE(g.isInterior(na ^ 1));
        EXPECT_EQ(g.edge(na ^ 1).target, o);
        EXPECT_EQ(rotation(g, n).size(), 2u);
        // The new point takes the place of the old neighbour in the rotation: (1,0) instead of
        // (2,0).
        EXPECT_EQ(rotation(g, a), (std::vector<Point>{{0, 1}, {1, 0}})) << parity;
        EXPECT_EQ(rotation(g, b), (std::vector<Point>{{1, 0}}));
    }
}

TEST(EdgeGraph, AreaOfRingsAndOfAnOpenChain) {
    const auto m = multiPolygon({square(0, 0, 10, 10), reversed(square(2, 2, 8, 8))});
    EdgeGraph g;
    InputSpaceVertices inputSpace;
    inputSpace.vertices.addMissingProperties(m->store, {}, false);
    Identity identity;
    EXPECT_TRUE(g.addMultiPolygon(*m, 3, identity, inputSpace));
    // 100 for the outer square minus 36 for the hole.
    EXPECT_EQ(g.computeArea(), 64.0);
    EXPECT_EQ(g.pointCount(), 8u);
    EXPECT_EQ(g.halfEdgeCount(), 16u);
    ASSERT_EQ(inputSpace.vertexCount(), 8u);
    // The outer ring fills entries 0 to 3 and the hole 4 to 7, so entry 5 is vertex 1 of ring 1.
    // The reversed square starts at (2,8), which makes that vertex (8,8).
    EXPECT_EQ(inputSpace.inputVertexIds[5].polygon, 3u);
    EXPECT_EQ(inputSpace.inputVertexIds[5].ring, 1u);
    EXPECT_EQ(inputSpace.inputVertexIds[5].vertex, 1u);
    ASSERT_NE(inputSpace.vertices.findProperty<Point>(1), nullptr);
    EXPECT_EQ(inputSpace.vertices.findProperty<Point>(1)->values()[5], (Point{8, 8}));

    // Two interior edges that never return to the start enclose nothing, and the area is reported
    // as NaN.
    EdgeGraph open;
    const std::uint32_t a = open.addPoint({0, 0}).first, b = open.addPoint({1, 0}).first,
                        c = open.addPoint({1, 1}).first;
    open.setInterior(open.addEdge(a, b), true);
    open.setInterior(open.addEdge(b, c), true);
    EXPECT_TRUE(std::isnan(open.computeArea()));
}

TEST(EdgeGraph, AddMultiPolygonRefusesADirectedEdgeTwice) {
    const auto twice = multiPolygon({square(0, 0, 1, 1), square(0, 0, 1, 1)});
    EdgeGraph g;
    InputSpaceVertices inputSpace;
    Identity identity;
    EXPECT_FALSE(g.addMultiPolygon(*twice, 0, identity, inputSpace));

    // An island in a hole shares the hole's edges in the other direction.
    const auto holed = multiPolygon({square(0, 0, 3, 3), reversed(square(1, 1, 2, 2))});
    const auto island = multiPolygon({square(1, 1, 2, 2)});
    EdgeGraph shared;
    InputSpaceVertices space;
    EXPECT_TRUE(shared.addMultiPolygon(*holed, 0, identity, space));
    // The island runs counter-clockwise and the hole clockwise, so each shared edge has one
    // direction free for it. No points are added, and the area is 9 - 1 + 1 = 9.
    EXPECT_TRUE(shared.addMultiPolygon(*island, 1, identity, space));
    EXPECT_EQ(shared.pointCount(), 8u);
    EXPECT_EQ(shared.computeArea(), 9.0);

    // A ring of one point yields an edge from that point to itself.
    const auto dot = multiPolygon({Ring{Point{5, 5}}});
    EdgeGraph loop;
    EXPECT_TRUE(loop.addMultiPolygon(*dot, 0, identity, space));
    EXPECT_EQ(loop.edge(0).target, 0u);
    EXPECT_EQ(loop.origin(0), 0u);
}

TEST(InputSpaceVertices, MaterializePendingInterpolatesByType) {
    InputSpaceVertices table;
    auto uv = std::make_unique<PropertyDataVector<util::Vector2<float>>>(util::Vector2<float>());
    auto* uvs = uv.get();
    table.vertices.addProperty(std::move(uv), 30002, "");
    table.vertices.setVertexCount(2);
    (*uvs)[0] = {0.f, 4.f};
    (*uvs)[1] = {4.f, 4.f};
    table.inputVertexIds[0] = {2, 0, 5};
    table.inputVertexIds[1] = {2, 1, 3};
    // The index counts rows still pending: two rows exist, so the first request gets 2 and the
    // second 3.
    EXPECT_EQ(table.addInterpolated(0, 1, 0.25), 2u);
    EXPECT_EQ(table.addInterpolated(1, 0, 2.0), 3u);
    EXPECT_EQ(table.vertexCount(), 2u) << "pending until materialized";
    table.materializePending();
    ASSERT_EQ(table.vertexCount(), 4u);
    // A quarter of the way from 0 to 4 is 1; the second component is 4 at both ends.
    EXPECT_EQ((*uvs)[2], (util::Vector2<float>{1.f, 4.f}));
    // Unclamped, a parameter of 2 would give 4 + 2 * (0 - 4) = -4.
    EXPECT_EQ((*uvs)[3], (util::Vector2<float>{0.f, 4.f})) << "clamped to the end point";
    EXPECT_EQ(table.inputVertexIds[2].polygon, 2u);
    // The two sources lie on different rings, so the new vertex keeps their polygon but names no
    // ring or vertex.
    EXPECT_EQ(table.inputVertexIds[2].ring, NONE);
    EXPECT_EQ(table.inputVertexIds[2].vertex, NONE);
    EXPECT_EQ(table.addInterpolated(0, 1, 0.5), 4u);
}

} // namespace
