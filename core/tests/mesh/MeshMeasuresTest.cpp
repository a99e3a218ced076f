/*
 * Checks areas, the rectangle test and transformed bounds on small shapes whose results can be
 * worked out by hand. Face area is measured in the plane of a normal the caller passes in, whereas
 * mesh area and the rectangle test also consult the hole table.
 */
#include "MeshTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;

TEST(MeshMeasures, FaceAreaInThePlaneOfTheNormal) {
    const Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const Mesh::Polygon square = face({0, 1, 2, 3});
    EXPECT_DOUBLE_EQ(Mesh::computeFaceArea(v, square, V3(0.f, 1.f, 0.f)), 1.0);
    // The opposite normal gives the same positive area, so the result does not depend on the
    // winding.
    EXPECT_DOUBLE_EQ(Mesh::computeFaceArea(v, square, V3(0.f, -1.f, 0.f)), 1.0);
    EXPECT_EQ(Mesh::computeFaceArea(v, Mesh::Polygon(), V3(0.f, 1.f, 0.f)), 0.0);
    // A tilted unit square measured with its own normal.
    const Mesh::VertexList t{{0, 0, 0}, {1, 0, 0}, {1, 0.6f, 0.8f}, {0, 0.6f, 0.8f}};
    V3 n;
    // Without a polygon the normal comes from the vertex list itself, taken as one loop.
    Mesh::computeFaceNormal(t, nullptr, n);
    EXPECT_NEAR(Mesh::computeFaceArea(t, square, n), 1.0, 1e-6);
}

TEST(MeshMeasures, MeshAreaTakesHolesOff) {
    const Mesh mesh = meshOf({{0, 0, 0},
                              {2, 0, 0},
                              {2, 2, 0},
                              {0, 2, 0},
                              {0.5f, 0.5f, 0},
                              {0.5f, 1.5f, 0},
                              {1.5f, 1.5f, 0},
                              {1.5f, 0.5f, 0}},
                             {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    // The outer square has area 4 and the hole 1, giving 4 - 1 = 3. Once the table is cleared the
    // hole counts as an ordinary face, 4 + 1 = 5, although it is wound the other way: the table
    // decides, not the winding.
    EXPECT_DOUBLE_EQ(mesh.getArea(), 3.0);
    Mesh solid = mesh;
    solid.holes.clear();
    EXPECT_DOUBLE_EQ(solid.getArea(), 5.0);
}

TEST(MeshMeasures, RectangularFaces) {
    const float c = std::cos(80.f * 0.017453292f), s = std::sin(80.f * 0.017453292f);
    const Mesh mesh =
        meshOf({{0, 0, 0},
                {2, 0, 0},
                {2, 1, 0},
                {0, 1, 0}, // 2 x 1 rectangle
                {10, 0, 0},
                {11, 0, 0},
                {11 + c, s, 0},
                {10 + c, s, 0}, // rhombus 80 / 100
                {3, 3, 0}},
               {face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({0, 1, 2}), face({0, 1, 8, 2, 3}), face({0, 1, 2, 3})},
               {4, 2, Mesh::HOLE_END, 0, Mesh::HOLE_END});
    struct Case {
        std::uint32_t face;
        // Allowed deviation from a right angle, in degrees. The rhombus is off by 10, so 11
        // accepts it and 9 does not. The rows with 90 rule out the angles as the reason for
        // refusal: face 2 has three corners, face 3 has five, and face 4 repeats the rectangle but
        // owns a hole.
        double tolerance;
        bool rectangular;
    } cases[] = {{0, 0.01, true},  {1, 11.0, true},  {1, 9.0, false},
                 {2, 90.0, false}, {3, 90.0, false}, {4, 90.0, false}};
    // Face 0 has a group of its own in the table, but no hole in it.
    for (const Case& k : cases)
        EXPECT_EQ(mesh.isFaceRectangular(k.face, k.tolerance), k.rectangular) << k.face << " " << k.tolerance;
}

TEST(MeshMeasures, TransformedBoundingBox) {
    const Mesh mesh = cube();
    // The negative y factor maps 0..1 to 0..-1, so min and max have to be sorted again after the
    // transformation.
    util::AABB<float> box = mesh.getTransformedBoundingBox(scale(2.f, -1.f, 1.f));
    EXPECT_EQ(box.min, V3(0.f, -1.f, 0.f));
    EXPECT_EQ(box.max, V3(2.f, 0.f, 1.f));
    // The transformed box is not stored: it belongs to one matrix, and the cache holds the box of
    // the untransformed mesh.
    EXPECT_EQ(mesh.cache.boundingBox, nullptr);
    // An empty mesh yields an inverted box here too, with min still at a huge value.
    EXPECT_GT(Mesh().getTransformedBoundingBox(Matrix<float>()).min.x, 1e38f);
}

} // namespace
