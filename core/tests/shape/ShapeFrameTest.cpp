#include "ShapeTestSupport.h"

#include "util/mesh/MeshMaterial.h"
#include "util/mesh/TrimPlane.h"

#include <gtest/gtest.h>

namespace {

using namespace shapetest;

// The unit square of the footprints: corners (0,0,0), (0,0,1), (1,0,1), (1,0,0), facing up.
std::unique_ptr<Mesh> unitSquare() {
    return meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
}

void expectAxes(const V3& angles, const V3& x, const V3& y, const V3& z) {
    expectNear(axisOf(angles, 0), x, 1e-6f);
    expectNear(axisOf(angles, 1), y, 1e-6f);
    expectNear(axisOf(angles, 2), z, 1e-6f);
}

TEST(ShapeFrame, UnitSquareInEveryConvention) {
    const std::unique_ptr<Mesh> square = unitSquare();
    const Mesh::Polygon& f = square->faces[0];
    struct Case {
        int convention;
        V3 x, y, z, position, size, translation;
    };
    const Case cases[] = {
        {1, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 1}, {0, 0, -1}},
        {2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}},
        // The pivot on the end corner of the start edge, x pointing back along it.
        {-1, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, -1}},
        {-2, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convention);
        Shape shape;
        shape.scopeRotation = {5, 6, 7};
        ASSERT_TRUE(shape.setScopeFromFace(*square, Matrix<float>(), f, 0, c.convention, 0.f));
        expectAxes(shape.pivotOrientation, c.x, c.y, c.z);
        expectNear(shape.pivotPosition, c.position, 1e-6f);
        expectNear(shape.scopeSize, c.size, 1e-6f);
        expectNear(shape.scopeTranslation, c.translation, 1e-6f);
        EXPECT_EQ(shape.scopeRotation, V3());
    }
    // Another convention fails after the pivot position has been written, nothing else.
    Shape shape;
    shape.pivotPosition = {9, 9, 9};
    shape.scopeSize = {2, 2, 2};
    EXPECT_FALSE(shape.setScopeFromFace(*square, Matrix<float>::makeRotation(0, 0, 0), f, 1, 3, 0.f));
    expectNear(shape.pivotPosition, {0, 0, 1}, 1e-6f);
    EXPECT_EQ(shape.scopeSize, V3(2, 2, 2));
}

TEST(ShapeFrame, ShortFirstEdgeFlatAndBentFaces) {
    // The first edge is 5e-4 long: the next edge gives the x direction, the pivot stays on corner 0.
    const std::unique_ptr<Mesh> shortEdge =
        meshOf({{0, 0, 0}, {0, 0, 5e-4f}, {0, 0, 1}, {2, 0, 1}, {2, 0, 0}}, {face({0, 1, 2, 3, 4})});
    Shape shape;
    ASSERT_TRUE(shape.setScopeFromFace(*shortEdge, Matrix<float>(), shortEdge->faces[0], 0, 1, 0.f));
    expectNear(axisOf(shape.pivotOrientation, 0), {0, 0, 1}, 1e-6f);
    expectNear(shape.pivotPosition, {0, 0, 0}, 1e-6f);

    // Flat: the depth is exactly the extra depth and the offset 0.
    const std::unique_ptr<Mesh> flat = unitSquare();
    ASSERT_TRUE(shape.setScopeFromFace(*flat, Matrix<float>(), flat->faces[0], 0, 1, 0.25f));
    EXPECT_EQ(shape.scopeSize.y, 0.25f);
    EXPECT_EQ(shape.scopeTranslation.y, 0.f);
    // Bent by 3e-4 it still counts as flat; bent by 0.1 the depth gains the thickness along the
    // frame's normal and the scope starts at the lowest corner's offset from corner 0.
    for (const auto& [lift, flat] : std::vector<std::pair<float, bool>>{{3e-4f, true}, {-0.1f, false}}) {
        std::unique_ptr<Mesh> bent = unitSquare();
        bent->vertices[2].y = lift;
        bent->updateFaceNormals();
        ASSERT_TRUE(shape.setScopeFromFace(*bent, Matrix<float>(), bent->faces[0], 0, 1, 0.25f));
        float offset = 0.f, thickness = 0.f;
        std::vector<V3> corners;
        for (std::uint32_t v : bent->faces[0].vertexIndices)
            corners.push_back(bent->vertices[v]);
        Mesh::getFaceExtentAlong(corners.data(), corners.size(), axisOf(shape.pivotOrientation, 1), offset, thickness);
        EXPECT_EQ(thickness < 4e-4f, flat);
        EXPECT_NEAR(shape.scopeSize.y, flat ? 0.25f : 0.25f + thickness, 1e-6f) << lift;
        EXPECT_NEAR(shape.scopeTranslation.y, flat ? 0.f : offset, 1e-6f) << lift;
        if (!flat) {
            EXPECT_GT(thickness, 0.04f);
            EXPECT_LT(offset, -0.02f);
        }
    }
    // A face whose edges are all shorter than 8e-4 has no frame.
    const std::unique_ptr<Mesh> tiny = meshOf({{0, 0, 0}, {0, 0, 5e-4f}, {5e-4f, 0, 5e-4f}}, {face({0, 1, 2})});
    Shape untouched;
    EXPECT_FALSE(untouched.setScopeFromFace(*tiny, Matrix<float>(), tiny->faces[0], 0, 1, 0.f));
    EXPECT_EQ(untouched.scopeSize, V3(1, 1, 1));
}

TEST(ShapeFrame, EdgesAndPoints) {
    const Mesh::VertexList v{{1, 0, 0}, {1, 0, 2}, {1, 0, 2}};
    const Mesh::Polygon edge(0u, 1u, V3(0, 1, 0));
    Shape shape;
    ASSERT_TRUE(shape.setScopeFromEdge(v, Matrix<float>(), edge, 1));
    expectAxes(shape.pivotOrientation, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    ASSERT_TRUE(shape.setScopeFromEdge(v, Matrix<float>(), edge, 2));
    expectAxes(shape.pivotOrientation, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(shape.pivotPosition, V3(1, 0, 0));
    EXPECT_EQ(shape.scopeSize, V3(2, 0, 0));
    EXPECT_FALSE(shape.setScopeFromEdge(v, Matrix<float>(), Mesh::Polygon(1u, 2u, V3(0, 1, 0)), 2));
    EXPECT_FALSE(shape.setScopeFromEdge(v, Matrix<float>(), edge, -1));

    // A pivot-less point whose normal is (1, 0, 0) takes (0, 1, 0) as reference.
    Shape point;
    ASSERT_TRUE(point.setScopeFromPoint(v, Matrix<float>(), Mesh::Polygon(0u, V3(1, 0, 0)), false, 2));
    expectAxes(point.pivotOrientation, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});
    EXPECT_EQ(point.scopeSize, V3());
    EXPECT_FALSE(point.setScopeFromPoint(v, Matrix<float>(), Mesh::Polygon(0u, V3(1, 0, 0)), false, 1));
    // With the current pivot: its x axis made perpendicular to the normal.
    Shape turned;
    turned.pivotOrientation = {0, 0, 30};
    ASSERT_TRUE(turned.setScopeFromPoint(v, Matrix<float>(), Mesh::Polygon(0u, V3(0, 1, 0)), true, 1));
    expectAxes(turned.pivotOrientation, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // When the pivot's x axis is the normal, its z axis (convention 1) stands in.
    Shape along;
    ASSERT_TRUE(along.setScopeFromPoint(v, Matrix<float>(), Mesh::Polygon(0u, V3(1, 0, 0)), true, 1));
    expectAxes(along.pivotOrientation, {0, -1, 0}, {1, 0, 0}, {0, 0, 1});
}

TEST(ShapeFrame, FrameFromNormalFallsBackToTheScopeYAxis) {
    Shape shape;
    shape.scopeTranslation = {1, 2, 3};
    V3 angles;
    Matrix<float> m;
    shape.buildFrameFromNormal({1, 0, 0}, angles, &m);
    expectAxes(angles, {0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    expectNear(m.transformPoint({0, 0, 0}), {1, 2, 3}, 0.f);
    expectNear(m.transformDirection({1, 0, 0}), {0, 1, 0}, 0.f);
    shape.buildFrameFromNormal({0, 1, 0}, angles, nullptr);
    expectAxes(angles, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

TEST(ShapeFrame, RoofFrameTurnsBelowTheFaceOnlyForNegativeDepths) {
    const std::unique_ptr<Mesh> square = unitSquare();
    Shape above;
    std::vector<V3> points{{0, 0.5f, 0}};
    ASSERT_TRUE(above.roofFrame(*square, 0, Matrix<float>(), points, -0.f));
    expectAxes(above.pivotOrientation, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    EXPECT_EQ(above.scopeTranslation.z, -1.f);
    // (0, 0.5, 0) in the new scope space: the scope origin sits at (1, 0, 0).
    expectNear(points[0], {0, 0.5f, 1}, 1e-6f);

    Shape below;
    below.trimPlanes.push_back(std::make_shared<const util::TrimPlane>(
        V3(0, 0, 0), V3(1, 0, 0), Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, face({0, 1, 2}),
        util::makeDefaultMeshMaterial()));
    below.pivotPosition = {0, 5, 0};
    points = {{0, -0.5f, 0}};
    ASSERT_TRUE(below.roofFrame(*square, 0, Matrix<float>(), points, -2.f));
    EXPECT_EQ(below.scopeTranslation.z, 0.f);
    EXPECT_EQ(below.scopeSize.y, 2.f);
    expectAxes(below.pivotOrientation, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});
    expectNear(points[0], {0, 0.5f, 0}, 1e-6f);
    // The trim plane followed the pivot: it stays where it was in object space.
    expectNear(Shape::makePivotMatrix(below.pivotPosition, below.pivotOrientation)
                   .transformPoint(below.trimPlanes[0]->edgeEnd),
               {1, 5, 0}, 1e-5f);
    EXPECT_FALSE(below.roofFrame(*square, 1, Matrix<float>(), points, 1.f));
}

} // namespace
