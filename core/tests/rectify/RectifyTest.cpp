// The rectify kernel: whole meshes through rectifyVertices, and its three steps on small edge sets
// where one rule decides the result.
#include "util/poly2d/rectify/Rectify.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using util::Mesh;
using util::MeshConnectivity;
using util::Vector2;
using util::Vector3;

constexpr float DEG = 3.14159265f / 180.f;

// A 10 x 10 square in the x-z plane (normal +y) at height 2, turned by `degrees` about its centre.
Mesh turnedSquare(float degrees) {
    Mesh mesh;
    const float c = std::cos(degrees * DEG), s = std::sin(degrees * DEG);
    for (const auto& [x, z] : {std::pair{-5.f, -5.f}, {-5.f, 5.f}, {5.f, 5.f}, {5.f, -5.f}})
        mesh.vertices.push_back({20 + c * x - s * z, 2, 30 + s * x + c * z});
    mesh.faces.emplace_back(Mesh::IndexList{0, 1, 2, 3});
    mesh.updateFaceNormals();
    return mesh;
}

Mesh::VertexList rectified(Mesh mesh, float angle) {
    const MeshConnectivity connectivity(mesh);
    util::rectifyVertices(mesh.vertices, mesh.faces, connectivity, angle);
    return mesh.vertices;
}

TEST(Rectify, NonPositiveAngleChangesNothingAndSixtyActsAsFortyFive) {
    const Mesh square = turnedSquare(3);
    for (const float angle : {0.f, -10.f})
        EXPECT_EQ(rectified(square, angle), square.vertices) << angle;
    // Turned by 40 degrees: only a tolerance of 45 degrees classifies its edges.
    const Mesh steep = turnedSquare(40);
    const auto at45 = rectified(steep, 45);
    EXPECT_EQ(rectified(steep, 60), at45);
    EXPECT_NE(at45, steep.vertices);
    EXPECT_EQ(rectified(steep, 30), steep.vertices);
}

TEST(Rectify, SlightlyTurnedSquareBecomesAxisAlignedAtItsMeanSides) {
    const Mesh square = turnedSquare(3);
    const auto result = rectified(square, 5);
    const auto& in = square.vertices;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& prev = in[(i + 3) % 4];
        const auto& cur = in[i];
        const auto& next = in[(i + 1) % 4];
        // Of the corner's two sides, the one running along z fixes x and the other fixes z.
        const bool nextAlongZ = std::abs(next.z - cur.z) > std::abs(next.x - cur.x);
        const auto& alongZ = nextAlongZ ? next : prev;
        const auto& alongX = nextAlongZ ? prev : next;
        EXPECT_NEAR(result[i].x, (cur.x + alongZ.x) / 2, 1e-4f) << i;
        EXPECT_NEAR(result[i].z, (cur.z + alongX.z) / 2, 1e-4f) << i;
        EXPECT_EQ(result[i].y, 2.f);
    }
    EXPECT_EQ(rectified(turnedSquare(10), 5), turnedSquare(10).vertices);
}

TEST(Rectify, TiltedPlaneKeepsEveryVertexInItsPlane) {
    Vector3<float> n{0.3f, 0.9f, 0.3f};
    n.normalize();
    // A skewed quad in the plane n . p = 0, built from its (z, x) projection.
    Mesh mesh;
    for (const auto& [z, x] : {std::pair{0.f, 0.f}, {10.f, 0.2f}, {10.3f, 8.f}, {0.1f, 8.2f}})
        mesh.vertices.push_back({x, -(n.x * x + n.z * z) / n.y, z});
    mesh.faces.emplace_back(Mesh::IndexList{0, 1, 2, 3});
    mesh.updateFaceNormals();
    const auto result = rectified(mesh, 5);
    bool moved = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto d = result[i] - mesh.vertices[i];
        moved = moved || d.length() > 1e-3f;
        EXPECT_NEAR(n.x * d.x + n.y * d.y + n.z * d.z, 0.f, 1e-4f) << i;
    }
    EXPECT_TRUE(moved);
    // Rectified in (z, x): the first side now runs exactly along z.
    EXPECT_EQ(result[0].x, result[1].x);
}

MeshConnectivity::Edge edge(std::uint32_t a, std::uint32_t b) {
    return {a, b, 0, {}};
}

util::RectifyIncidence incidence(std::size_t vertexCount, const std::vector<MeshConnectivity::Edge>& edges) {
    util::RectifyIncidence incident(vertexCount);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        incident[edges[e].first].push_back(e);
        incident[edges[e].second].push_back(e);
    }
    return incident;
}

TEST(Rectify, EdgesShorterThanTheMinimumStayUnclassified) {
    const util::RectifyPoints points = {{0, 0}, {0.0005f, 0}, {0, 0.001f}, {0.001f, 0}, {1, 1}};
    const std::vector<MeshConnectivity::Edge> edges = {edge(0, 1), edge(0, 2), edge(0, 3), edge(0, 4)};
    std::vector<std::int32_t> classes;
    std::vector<float> lengths;
    util::classifyRectifyEdges(classes, lengths, edges, points, std::sin(5 * DEG));
    EXPECT_EQ(classes, (std::vector<std::int32_t>{util::RECTIFY_UNCLASSIFIED, util::RECTIFY_ALONG_V,
                                                  util::RECTIFY_ALONG_U, util::RECTIFY_UNCLASSIFIED}));
    EXPECT_FLOAT_EQ(lengths[0], 0.0005f);
}

TEST(Rectify, WorseAlignedOfTwoForkingEdgesLosesItsClass) {
    struct Case {
        float first, second;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {{1, 3, {0, 2}}, {3, 1, {2, 0}}, {2, 2, {0, 0}}};
    for (const Case& c : cases) {
        const util::RectifyPoints points = {
            {0, 0}, {10, 10 * std::tan(c.first * DEG)}, {10, 10 * std::tan(c.second * DEG)}};
        const std::vector<MeshConnectivity::Edge> edges = {edge(0, 1), edge(0, 2)};
        std::vector<std::int32_t> classes;
        std::vector<float> lengths;
        util::classifyRectifyEdges(classes, lengths, edges, points, std::sin(5 * DEG));
        ASSERT_EQ(classes, (std::vector<std::int32_t>{0, 0}));
        util::resolveRectifyConflicts(classes, edges, points, lengths, incidence(3, edges));
        EXPECT_EQ(classes, c.expected) << c.first << " " << c.second;
    }
}

TEST(Rectify, LinesStayShortOfNeighbourMidpoints) {
    // One u-running edge from (0, 0) to (10, 0.01) (mean v 0.005) with a v-running neighbour at
    // (0, 0) rising to (0, 0.008): midpoint 0.004 caps the line at 0.0032. A second neighbour at
    // the far end dropping to (10, -0.004) (midpoint 0.003) leaves less than 0.0016: the middle.
    struct Case {
        bool withLowerNeighbour;
        float expected;
    };
    for (const Case& c : {Case{false, 0.004f - 0.0008f}, Case{true, (0.003f + 0.004f) / 2}}) {
        util::RectifyPoints points = {{0, 0}, {10, 0.01f}, {0, 0.008f}, {10, -0.004f}};
        std::vector<MeshConnectivity::Edge> edges = {edge(0, 1), edge(0, 2)};
        std::vector<std::int32_t> classes = {util::RECTIFY_ALONG_U, util::RECTIFY_ALONG_V};
        if (c.withLowerNeighbour) {
            edges.push_back(edge(1, 3));
            classes.push_back(util::RECTIFY_ALONG_V);
        }
        std::vector<float> lengths;
        for (const auto& e : edges)
            lengths.push_back(
                std::hypot(points[e.second].x - points[e.first].x, points[e.second].y - points[e.first].y));
        std::vector<float> values;
        std::vector<std::size_t> lineOf;
        util::computeRectifyLines(values, lineOf, edges, classes, points, lengths, incidence(4, edges));
        ASSERT_GE(values.size(), 1u);
        EXPECT_EQ(lineOf[0], 0u);
        EXPECT_NEAR(values[0], c.expected, 1e-7f) << c.withLowerNeighbour;
    }
}

} // namespace
