// Line and plane intersections, frames of normals, faces and edges, and straight corners.
#include "../mesh/MeshTestSupport.h"
#include "util/mesh/FaceFrames.h"
#include "util/mesh/GeometricPrimitives.h"
#include "util/mesh/MeshPredicates.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;

V3 row(const Matrix<float>& m, int r) {
    return {m(r, 0), m(r, 1), m(r, 2)};
}

void expectNear(const V3& a, const V3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

TEST(Primitives, LineIntersectionByMode) {
    struct Case {
        float gap; // line 2 runs along y at x = 1, z = gap
        int mode;
        bool result;
        V3 point;
    };
    const Case cases[] = {
        {0.f, 0, true, {1, 0, 0}},    {0.f, 1, true, {1, 0, 0}},    {0.f, 2, true, {1, 0, 0}},
        {0.01f, 0, false, {9, 9, 9}}, {0.01f, 1, true, {1, 0, 0}}, {0.01f, 2, true, {1, 0, 0.01f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " mode " << c.mode);
        V3 out{9, 9, 9};
        float t = -7.f;
        EXPECT_EQ(util::intersectLines3d({0, 0, 0}, {4, 0, 0}, {1, -2, c.gap}, {0, 0.5f, 0}, c.mode, out, t), c.result);
        expectNear(out, c.point);
        if (c.result) {
            EXPECT_FLOAT_EQ(t, c.mode == 2 ? 4.f : 1.f); // t in units of D (length 0.5)
        }
    }
    V3 out{9, 9, 9};
    float t = 0.f;
    EXPECT_FALSE(util::intersectLines3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, 1, out, t)); // parallel
    EXPECT_EQ(out, V3(9, 9, 9));
}

TEST(Primitives, PlaneSegmentIntersection) {
    V3 out{9, 9, 9};
    EXPECT_TRUE(util::intersectPlaneSegment(out, {0, 1, 0}, -2.f, {0, 0, 0}, {0, 1, 0}));
    expectNear(out, {0, 2, 0}); // beyond the segment's end
    out = {9, 9, 9};
    EXPECT_FALSE(util::intersectPlaneSegment(out, {0, 1, 0}, -2.f, {0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(out, V3(9, 9, 9));
}

TEST(Primitives, FramesFromNormals) {
    Matrix<float> m;
    util::makeFrameFromNormal(m, {1, 0, 0}, 0); // proj(X) vanishes: proj(Y)
    expectNear(row(m, 0), {0, 1, 0});
    expectNear(row(m, 1), {0, 0, 1});
    expectNear(row(m, 2), {1, 0, 0});
    util::makeFrameFromNormal(m, {0, 1, 0}, 1); // proj(Y) vanishes: proj(X)
    expectNear(row(m, 0), {0, 1, 0});
    expectNear(row(m, 1), {1, 0, 0});
    expectNear(row(m, 2), {0, 0, -1});
    util::makeFrameFromNormal(m, {0, 0, 1}, 2); // proj(Z) vanishes: proj(Y)
    expectNear(row(m, 0), {0, 0, 1});
    expectNear(row(m, 2), {0, 1, 0});
    expectNear(row(m, 1), {1, 0, 0});
    util::makeFrameFromNormal(m, {0, 0, 1}, 3);
    for (int r = 0; r < 3; ++r)
        expectNear(row(m, r), {0, 0, 0});
    EXPECT_EQ(m(3, 3), 1.f);
}

TEST(Primitives, FaceAndEdgeFrames) {
    Mesh square = meshOf({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}}, {face({0, 1, 2, 3})});
    Matrix<float> m;
    util::makeFaceFrame(m, square, 0);
    expectNear(row(m, 0), {0, 0, 1});
    expectNear(row(m, 2), {0, 1, 0});
    // A first edge along the normal falls back to the projected world y axis.
    Mesh degenerate = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {face({0, 1, 2})});
    degenerate.faces[0].normal = {0, 0, 1};
    util::makeFaceFrame(m, degenerate, 0);
    expectNear(row(m, 0), {0, 1, 0});
    // Edge 5 of four is edge 1, edge -1 is edge 3; a zero-length edge passes to the next.
    for (const auto& [edge, x] : std::vector<std::pair<int, V3>>{{5, {1, 0, 0}}, {-1, {-1, 0, 0}}, {1, {1, 0, 0}}}) {
        util::makeEdgeFrame(m, square, 0, edge);
        expectNear(row(m, 0), x);
        expectNear(row(m, 2), V3::cross(row(m, 0), row(m, 1)));
    }
    Mesh pinched = meshOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 2}, {2, 0, 2}}, {face({0, 1, 2, 3})});
    pinched.faces[0].normal = {0, 1, 0};
    util::makeEdgeFrame(m, pinched, 0, 0);
    expectNear(row(m, 0), {0, 0, 1});
    V3 inward;
    util::faceEdgeInwardNormal(inward, square.vertices, square.faces[0], 0);
    expectNear(inward, {1, 0, 0});
}

TEST(Primitives, NearlyStraightCornersAndPointsInFaces) {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0.01f}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, {face({0, 1, 2, 3, 4})});
    EXPECT_TRUE(util::isCornerNearlyStraight(m, m.faces[0], 1, 2.f));  // turns by about 1.15 degrees
    EXPECT_FALSE(util::isCornerNearlyStraight(m, m.faces[0], 1, 1.f));
    EXPECT_FALSE(util::isCornerNearlyStraight(m, m.faces[0], 2, 45.f)); // a right angle
    EXPECT_TRUE(util::isPointInsideFace(m.vertices, m.faces[0], {1, 5, 1}));
    EXPECT_FALSE(util::isPointInsideFace(m.vertices, m.faces[0], {3, 0, 1}));
}

} // namespace

namespace {

// A triangle's corner takes its neighbours' midpoint; a square's corner the plane interpolation,
// and only where it differs from what the corner holds.
TEST(Primitives, ReinterpolatedCornerAttributes) {
    Mesh tri = meshOf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {face({0, 1, 2})});
    tri.uvSets[0] = {{0.9f, 0.9f}, {1, 0}, {0, 1}};
    tri.faces[0].uvIndices.edit(0) = {0, 1, 2};
    tri.faces[0].reinterpolateCornerAttributes(tri.vertices, tri.uvSets, tri.normals, 0);
    ASSERT_EQ(tri.uvSets[0].size(), 4u);
    EXPECT_EQ(tri.faces[0].uvIndices[0][0], 3u);
    EXPECT_EQ(tri.uvSets[0][3], (util::Vector2<float>{0.5f, 0.5f}));

    Mesh square = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    square.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    square.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    square.faces[0].reinterpolateCornerAttributes(square.vertices, square.uvSets, square.normals, 1);
    EXPECT_EQ(square.uvSets[0].size(), 4u); // already linear: nothing appended
    EXPECT_FLOAT_EQ(util::triangleNormalDot({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 1}), 6.f);
}

} // namespace
