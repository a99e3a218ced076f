#include "MeshFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace meshfix;

TEST(LowestFace, TheBottomOfABoxNotASideTouchingTheGround) {
    Mesh m = box(2, 3, 1);
    // Put the bottom last so that the earlier side faces, which touch the ground too, come first.
    std::rotate(m.faces.begin(), m.faces.begin() + 1, m.faces.end());
    std::uint32_t f = 99;
    m.findLowestFace(f);
    EXPECT_EQ(f, 5u);
    m.transform(translation(0, -7, 0));
    m.findLowestFace(f);
    EXPECT_EQ(f, 5u);
    Mesh empty;
    empty.findLowestFace(f);
    EXPECT_EQ(f, 0u);
}

TEST(LowestFace, BottomEdgesOfAFace) {
    // A wall with its bottom edge from corner 2 to corner 3.
    Mesh wall = meshOf({{0, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}}, {face({0, 1, 2, 3})});
    std::uint32_t c = 99;
    wall.findLowestEdgeOfFace(0, c);
    EXPECT_EQ(c, 2u);

    // Two equally long bottom edges (a degenerate outline): the first stays.
    Mesh twice = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3, 4})});
    twice.findLowestEdgeOfFace(0, c);
    EXPECT_EQ(c, 0u);
    // 0.04 % longer is still a tie (squared lengths within 0.1 %); 1 % longer wins.
    twice.vertices[2].x = 2.0004f;
    twice.findLowestEdgeOfFace(0, c);
    EXPECT_EQ(c, 0u);
    twice.vertices[2].x = 2.01f;
    twice.findLowestEdgeOfFace(0, c);
    EXPECT_EQ(c, 1u);

    // A triangle on one corner has rising edges only: the one whose upper end is lower.
    Mesh tip = meshOf({{0, 0, 0}, {1, 3, 0}, {-1, 2, 0}}, {face({0, 1, 2})});
    tip.findLowestEdgeOfFace(0, c);
    EXPECT_EQ(c, 2u);

    Mesh none("n", {{0, 0, 0}}, {Mesh::Polygon()});
    c = 42;
    none.findLowestEdgeOfFace(0, c);
    EXPECT_EQ(c, 42u);
}

TEST(LowestFace, TheEaveEdgeWins) {
    // A gable roof over [0, 4] x [0, 2] with eaves at y = 3: the slope faces' bottom edges are
    // level; the gable triangles' edges from the same corners rise.
    Mesh roof = meshOf({{0, 3, 0}, {4, 3, 0}, {4, 3, 2}, {0, 3, 2}, {0, 4, 1}, {4, 4, 1}},
                       {face({0, 4, 3}), face({0, 1, 5, 4}), face({2, 3, 4, 5}), face({1, 2, 5})});
    std::uint32_t f = 99, c = 99;
    roof.findLowestEdge(f, c);
    EXPECT_EQ(f, 1u);
    EXPECT_EQ(c, 0u);

    // Without the slopes, the gable's own base edge (level) wins over its sloping edges.
    Mesh gable = meshOf({{0, 3, 0}, {0, 4, 1}, {0, 3, 2}}, {face({0, 1, 2})});
    gable.findLowestEdge(f, c);
    EXPECT_EQ(f, 0u);
    EXPECT_EQ(c, 2u);

    // Only vertical edges at the bottom: nothing qualifies.
    Mesh pole = meshOf({{0, 0, 0}, {0, 1, 0}}, {face({0, 1})});
    pole.findLowestEdge(f, c);
    EXPECT_EQ(f, 0u);
    EXPECT_EQ(c, 0u);
}

// The face's corners placed by m, as the frame queries take them.
std::vector<V3> placedCorners(const Mesh& mesh, const Mesh::Polygon& face, const Matrix<float>& m) {
    std::vector<V3> corners;
    for (std::uint32_t v : face.vertexIndices)
        corners.push_back(m.transformPoint(mesh.vertices[v]));
    return corners;
}

void faceEdgeFrame(const Mesh& mesh, const Matrix<float>& m, V3& x, V3& y, float& ex, float& ey, V3& lo, V3& hi) {
    const std::vector<V3> corners = placedCorners(mesh, mesh.faces[0], m);
    Mesh::getFaceEdgeFrame(corners.data(), corners.size(), m.cofactorMatrix().transformDirection(mesh.faces[0].normal),
                           0, x, y, ex, ey, lo, hi);
}

void faceExtentAlong(const Mesh& mesh, const Matrix<float>& m, const V3& direction, float& offset, float& extent) {
    const std::vector<V3> corners = placedCorners(mesh, mesh.faces[0], m);
    Mesh::getFaceExtentAlong(corners.data(), corners.size(), direction, offset, extent);
}

TEST(LowestFace, FaceEdgeFrame) {
    // An axis-aligned 3 x 2 rectangle in the x-y plane, starting at its long edge.
    Mesh r = meshOf({{1, 1, 0}, {4, 1, 0}, {4, 3, 0}, {1, 3, 0}}, {face({0, 1, 2, 3})});
    V3 x, y, lo, hi;
    float ex = 0, ey = 0;
    faceEdgeFrame(r, Matrix<float>(), x, y, ex, ey, lo, hi);
    EXPECT_EQ(x, V3(1, 0, 0));
    EXPECT_EQ(y, V3(0, 1, 0));
    EXPECT_FLOAT_EQ(ex, 3.f);
    EXPECT_FLOAT_EQ(ey, 2.f);
    EXPECT_EQ(lo, V3(1, 1, 0));
    EXPECT_EQ(hi, V3(4, 3, 0));

    // A zero-length first edge is passed over; the matrix places the face.
    Mesh d = meshOf({{1, 1, 0}, {1, 1, 0}, {4, 1, 0}, {4, 3, 0}, {1, 3, 0}}, {face({0, 1, 2, 3, 4})});
    d.faces[0].normal = {0, 0, 1};
    faceEdgeFrame(d, translation(0, 0, 5), x, y, ex, ey, lo, hi);
    EXPECT_EQ(x, V3(1, 0, 0));
    EXPECT_FLOAT_EQ(ex, 3.f);
    EXPECT_FLOAT_EQ(ey, 2.f);
    EXPECT_EQ(lo, V3(1, 1, 5));
    EXPECT_EQ(hi, V3(4, 3, 5));

    float offset = 0, extent = 0;
    faceExtentAlong(r, scale(2, 1, 1), V3(1, 0, 0), offset, extent);
    EXPECT_FLOAT_EQ(offset, 0.f);
    EXPECT_FLOAT_EQ(extent, 6.f);
    faceExtentAlong(r, Matrix<float>(), V3(0, -1, 0), offset, extent);
    EXPECT_FLOAT_EQ(offset, -2.f);
    EXPECT_FLOAT_EQ(extent, 2.f);
}

} // namespace
