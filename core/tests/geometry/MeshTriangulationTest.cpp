/*
 * Checks the triangulation helper on a quad, which it splits in two, and on inputs it cannot
 * process, which it hands back unchanged. Results are compared by position and not by vertex
 * number, so the helper may reorder or duplicate vertices.
 */
#include "GeometryTestSupport.h"

#include "moxx/MeshUtils.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace geotest;

// The set drops order and duplicates, but positions must match exactly, without tolerance.
std::set<std::vector<double>> positionsOf(const moxx::Mesh& mesh) {
    std::set<std::vector<double>> out;
    const auto& v = mesh.getVertexCoords();
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        out.insert({v[i], v[i + 1], v[i + 2]});
    return out;
}

TEST(MeshTriangulation, AQuadBecomesTwoTrianglesOverItsPositions) {
    const auto quad =
        ExtMesh{.vertices = {1000, 0, 5, 1001, 0, 5, 1001, 1, 5, 1000, 1, 5}, .faces = {{.vertices = {0, 1, 2, 3}}}}
            .make();
    std::vector<std::uint32_t> faceMap;
    const auto triangles = moxx::MeshUtils::createTriangulatedMesh(quad, &faceMap);
    ASSERT_NE(triangles.get(), quad.get());
    ASSERT_EQ(triangles->getFaceCount(), 2u);
    for (std::size_t f = 0; f < 2; ++f)
        EXPECT_EQ(triangles->getFaceVertexCount(f), 3u);
    // The centroid goes back onto every position.
    EXPECT_EQ(positionsOf(*triangles), positionsOf(*quad));
    // The map has one entry per resulting triangle, not per source face.
    EXPECT_EQ(faceMap.size(), 2u);
    EXPECT_NO_THROW(moxx::MeshUtils::createTriangulatedMesh(quad));
}

TEST(MeshTriangulation, AMeshThatCannotBeConvertedComesBackItself) {
    const auto degenerate = ExtMesh{.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0}, .faces = {{.vertices = {0, 0, 0}}}}.make();
    std::vector<std::uint32_t> faceMap;
    // The face repeats vertex 0, and the helper returns the same pointer instead of throwing; a
    // null mesh likewise gives null.
    EXPECT_EQ(moxx::MeshUtils::createTriangulatedMesh(degenerate, &faceMap).get(), degenerate.get());
    EXPECT_EQ(moxx::MeshUtils::createTriangulatedMesh(nullptr).get(), nullptr);
}

} // namespace
