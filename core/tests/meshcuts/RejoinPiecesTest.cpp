// Re-joining of cut pieces: joins along shared edges, the loops a ring of pieces encloses, pieces
// left alone, and pairs whose merge is declined.
#include "../mesh/MeshTestSupport.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace meshtest;
using HoleMap = std::map<std::uint32_t, Mesh::IndexList>;

// The vertices of a (n + 1) x (n + 1) grid of unit squares in the plane z = 0.
Mesh::VertexList gridVertices(std::uint32_t n) {
    Mesh::VertexList v;
    for (std::uint32_t y = 0; y <= n; ++y)
        for (std::uint32_t x = 0; x <= n; ++x)
            v.push_back({static_cast<float>(x), static_cast<float>(y), 0.f});
    return v;
}

// Counter-clockwise square of cell (x, y) of the grid of size n.
Mesh::Polygon cell(std::uint32_t n, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t a = y * (n + 1) + x;
    return face({a, a + 1, a + n + 2, a + n + 1});
}

double area(const Mesh::VertexList& v, const Mesh::Polygon& p) {
    return Mesh::computeFaceArea(v, p, V3(0, 0, 1));
}

TEST(RejoinPieces, SinglePiecesAndPiecesWithoutSharedEdgesStayAsTheyAre) {
    Mesh::VertexList v = gridVertices(3);
    for (const Mesh::PolygonList& input :
         {Mesh::PolygonList{cell(3, 1, 1)}, Mesh::PolygonList{cell(3, 0, 0), cell(3, 2, 0), cell(3, 1, 2)}}) {
        Mesh::PolygonList pieces = input;
        HoleMap holes{{7, {1}}};
        Mesh::rejoinPieces(v, pieces, holes);
        ASSERT_EQ(pieces.size(), input.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            EXPECT_EQ(pieces[i].vertexIndices, input[i].vertexIndices);
        EXPECT_TRUE(holes.empty());
    }
}

TEST(RejoinPieces, TwoTrianglesBecomeOneQuad) {
    Mesh::VertexList v = gridVertices(1);
    Mesh::PolygonList pieces{face({0, 1, 3}), face({0, 3, 2})};
    HoleMap holes;
    Mesh::rejoinPieces(v, pieces, holes);
    ASSERT_EQ(pieces.size(), 1u);
    Mesh::IndexList corners = pieces[0].vertexIndices;
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (Mesh::IndexList{0, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(area(v, pieces[0]), 1.0);
    EXPECT_TRUE(holes.empty());
}

TEST(RejoinPieces, EightSquaresAroundACentreGiveOneFaceAndOneHole) {
    Mesh::VertexList v = gridVertices(3);
    Mesh::PolygonList pieces;
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
            if (x != 1 || y != 1)
                pieces.push_back(cell(3, x, y));
    HoleMap holes;
    Mesh::rejoinPieces(v, pieces, holes);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes.at(0), (Mesh::IndexList{1}));
    EXPECT_DOUBLE_EQ(area(v, pieces[0]), 9.0);
    Mesh::IndexList centre = pieces[1].vertexIndices;
    std::sort(centre.begin(), centre.end());
    EXPECT_EQ(centre, (Mesh::IndexList{5, 6, 9, 10}));
}

TEST(RejoinPieces, ADeclinedMergeEndsTheWork) {
    // Both squares run through their shared edge 1 -> 4 the same way, so no merge takes them.
    Mesh::VertexList v = gridVertices(2);
    const Mesh::PolygonList input{face({0, 1, 4, 3}), face({1, 4, 5, 2})};
    Mesh::PolygonList pieces = input;
    HoleMap holes;
    Mesh::rejoinPieces(v, pieces, holes);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].vertexIndices, input[0].vertexIndices);
    EXPECT_EQ(pieces[1].vertexIndices, input[1].vertexIndices);
}

} // namespace
