#include "ShapeTestSupport.h"

#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"

#include "mox/Log.h"

#include <gtest/gtest.h>

namespace {

using namespace shapetest;

// Scope fields, compared exactly.
struct Fields {
    V3 size, translation, rotation, position, orientation;
    CoreGeometry* geometry;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const Shape& s) {
    return {s.scopeSize, s.scopeTranslation, s.scopeRotation, s.pivotPosition, s.pivotOrientation, s.geometry.get()};
}

bool logged(const testsupport::CapturingLogHandler& log, mox::LogLevel level, const std::wstring& text) {
    for (const auto& e : log.entries())
        if (e.level == level && e.message == text)
            return true;
    return false;
}

TEST(ShapeScope, SizeMatrixKeepsSizesAwayFromZero) {
    Shape shape;
    shape.scopeSize = {0.f, -0.f, -1e-6f};
    const Matrix<float> s = shape.getScopeMatrix();
    EXPECT_EQ(s(0, 0), 1e-5f);
    EXPECT_EQ(s(1, 1), 1e-5f);
    EXPECT_EQ(s(2, 2), -1e-5f);
    shape.scopeSize = {2.f, -3.f, NAN};
    const Matrix<float> z = shape.getSizeMatrix();
    EXPECT_EQ(z(0, 0), 2.f);
    EXPECT_EQ(z(1, 1), -3.f);
    EXPECT_TRUE(std::isnan(z(2, 2)));
}

TEST(ShapeScope, TranslateLocalMovesAlongTheScopeAxes) {
    Shape shape;
    shape.scopeRotation = {0.f, 90.f, 0.f};
    shape.translateLocal({1.f, 0.f, 0.f});
    expectNear(shape.scopeTranslation, {0.f, 0.f, -1.f}, 1e-6f);
}

TEST(ShapeScope, MirrorScopeMovesTheOriginToTheFarSide) {
    Shape shape;
    shape.setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    shape.scopeSize = {3.f, 1.f, 1.f};
    const std::vector<V3> before = objectPositions(shape);
    shape.mirrorScope(true, false, false);
    EXPECT_EQ(shape.scopeTranslation, V3(3.f, 0.f, 0.f));
    EXPECT_EQ(shape.scopeSize, V3(-3.f, 1.f, 1.f));
    EXPECT_LT(largestMove(before, objectPositions(shape)), 1e-6f);

    // With a fit box of its own the box is mirrored too.
    CoreGeometry::setFitBox(shape.geometry, {0.5f, 1.f, 1.f}, {0.1f, 0.f, 0.f});
    const std::vector<V3> fitted = objectPositions(shape);
    shape.mirrorScope(true, true, false);
    expectNear(shape.geometry->fitOffset, {0.4f, 0.f, 0.f}, 1e-6f);
    EXPECT_EQ(shape.geometry->fitSize, V3(0.5f, 1.f, 1.f));
    EXPECT_LT(largestMove(fitted, objectPositions(shape)), 1e-5f);
}

TEST(ShapeScope, RotateScopeWithoutElementsOnlyTurnsTheScope) {
    Shape shape;
    shape.setGeometry(geometryOf(std::make_unique<Mesh>("empty")));
    const Fields before = fieldsOf(shape);
    shape.rotateScope(10.f, 20.f, 30.f);
    Fields expected = before;
    expected.rotation = {10.f, 20.f, 30.f};
    EXPECT_EQ(fieldsOf(shape), expected);

    // With geometry the scope becomes the geometry's box in the turned axes.
    Shape solid;
    solid.setGeometry(geometryOf(box({0, 0, 0}, {2, 1, 1})));
    solid.scopeSize = {2.f, 1.f, 1.f};
    const std::vector<V3> positions = objectPositions(solid);
    solid.rotateScope(0.f, 0.f, 90.f);
    EXPECT_EQ(solid.scopeRotation, V3(0.f, 0.f, 90.f));
    expectNear(solid.scopeSize, {1.f, 2.f, 1.f}, 1e-5f);
    EXPECT_LT(largestMove(positions, objectPositions(solid)), 1e-5f);
}

TEST(ShapeScope, AlignToObjectAxesPutsThePivotOnTheBoxCorner) {
    Shape shape;
    shape.setGeometry(geometryOf(box({1, 2, 3}, {2, 4, 6})));
    shape.pivotOrientation = {0.f, 30.f, 0.f};
    shape.scopeSize = {1.f, 2.f, 3.f};
    shape.scopeTranslation = {1.f, 2.f, 3.f};
    const std::vector<V3> before = objectPositions(shape);
    // The pivot's box corner in object space: the minimum of the object-space positions.
    util::AABB<float> expected;
    for (const V3& p : before)
        expected.add(p);
    shape.alignScopeToAxis(6, Matrix<float>());
    EXPECT_EQ(shape.pivotOrientation, V3());
    EXPECT_EQ(shape.scopeTranslation, V3());
    EXPECT_EQ(shape.scopeRotation, V3());
    expectNear(shape.pivotPosition, expected.min, 1e-5f);
    expectNear(shape.scopeSize, expected.max - expected.min, 1e-5f);
    EXPECT_LT(largestMove(before, objectPositions(shape)), 1e-5f);
}

TEST(ShapeScope, AlignToAxesWithoutElementsMovesThePivotToTheScopeOrigin) {
    Shape shape;
    shape.setGeometry(geometryOf(std::make_unique<Mesh>("empty")));
    shape.pivotPosition = {1.f, 0.f, 0.f};
    shape.pivotOrientation = {0.f, 90.f, 0.f};
    shape.scopeTranslation = {0.f, 0.f, 2.f};
    shape.alignScopeToAxes(Matrix<float>());
    // The old scope origin in object space: (1, 0, 0) + Ry(90) (0, 0, 2) = (3, 0, 0).
    expectNear(shape.pivotPosition, {3.f, 0.f, 0.f}, 1e-5f);
    EXPECT_EQ(shape.scopeSize, V3());
    EXPECT_EQ(shape.scopeTranslation, V3());
    expectNear(shape.pivotOrientation, V3(), 1e-5f);
}

TEST(ShapeScope, UnsupportedAxisCodesThrowAndChangeNothing) {
    Shape shape;
    shape.setGeometry(geometryOf(box({0, 0, 0}, {1, 2, 3})));
    shape.pivotOrientation = {10.f, 20.f, 30.f};
    const Fields before = fieldsOf(shape);
    for (int code : {11, -1}) {
        try {
            shape.alignScopeToAxis(code, Matrix<float>());
            ADD_FAILURE() << "no exception for " << code;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "unsupported axis!");
        }
        EXPECT_EQ(fieldsOf(shape), before);
    }
}

TEST(ShapeScope, AlignToAWorldAxisTurnsTheOtherAxesAsLittleAsPossible) {
    Shape shape;
    shape.setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    shape.pivotOrientation = {20.f, 0.f, 0.f};
    // Code 7 ("world$x") with a world rotation of 90 degrees about z: the new x axis is the world
    // x axis, which is object -y.
    const Matrix<float> a = Matrix<float>::makeRotation(0.f, 0.f, 90.f);
    shape.alignScopeToAxis(7, a);
    const V3 x = axisOf(shape.pivotOrientation, 0);
    expectNear(a.transformDirection(x), {1.f, 0.f, 0.f}, 1e-5f);
    // Code 4 ("object$y"): the new y is the object y axis.
    shape.alignScopeToAxis(4, a);
    expectNear(axisOf(shape.pivotOrientation, 1), {0.f, 1.f, 0.f}, 1e-5f);
}

// Five squares in a row in the xz plane, each facing up.
std::unique_ptr<Mesh> fiveSquares() {
    Mesh::VertexList v;
    Mesh::PolygonList faces;
    for (std::uint32_t i = 0; i < 5; ++i) {
        const float x = static_cast<float>(2 * i);
        v.insert(v.end(), {{x, 0, 0}, {x, 0, 1}, {x + 1, 0, 1}, {x + 1, 0, 0}});
        faces.push_back(face({4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3}));
    }
    return meshOf(v, faces);
}

TEST(ShapeScope, FaceIndicesWrapOverTheFacesThatAreNotHoles) {
    for (const auto& [index, expectedX] :
         std::vector<std::pair<int, float>>{{-1, 8.f}, {5, 0.f}, {2, 4.f}, {-6, 8.f}}) {
        Shape shape;
        shape.setGeometry(geometryOf(fiveSquares()));
        ASSERT_TRUE(shape.alignScopeToGeometry(1, 0, index, 0, Matrix<float>(), false));
        expectNear(shape.pivotPosition, {expectedX, 0.f, 0.f}, 1e-6f);
    }
}

// A 4 x 4 square with a 1 x 1 hole, both in the xz plane facing up (the hole wound backwards).
std::unique_ptr<Mesh> squareWithHole() {
    return meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}},
                  {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
}

TEST(ShapeScope, EdgeIndicesRunOnIntoTheHolesAndTurnTheConventionRound) {
    const std::unique_ptr<Mesh> mesh = squareWithHole();
    struct Case {
        int edge;
        int face, corner, up;
    };
    const Case cases[] = {{0, 0, 0, 1}, {3, 0, 3, 1}, {4, 1, 0, -1}, {6, 1, 2, -1}, {8, 0, 0, 1}, {-1, 1, 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        int up = 1, face = 0, edge = c.edge;
        ASSERT_TRUE(mesh->resolveFaceEdgeIndices(up, face, edge));
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(edge, c.corner);
        EXPECT_EQ(up, c.up);
    }
    int up = 2, face = 7, edge = 5;
    ASSERT_TRUE(mesh->resolveFaceEdgeIndices(up, face, edge));
    EXPECT_EQ(up, -2);

    // Aligned on the hole's edge with the mirrored convention: the pivot sits on the end corner
    // of the hole's edge, and nothing moves.
    Shape shape;
    shape.setGeometry(geometryOf(squareWithHole()));
    shape.scopeSize = {4.f, 1.f, 4.f};
    const std::vector<V3> before = objectPositions(shape);
    ASSERT_TRUE(shape.alignScopeToGeometry(1, 0, 0, 4, Matrix<float>(), true));
    // Hole corner 1 is (2, 0, 1), mapped through the 4 x 1 x 4 scope of the 4 x 0 x 4 box.
    expectNear(shape.pivotPosition, {2.f, 0.f, 1.f}, 1e-5f);
    expectNear(axisOf(shape.pivotOrientation, 0), {-1.f, 0.f, 0.f}, 1e-5f);
    EXPECT_LT(largestMove(before, objectPositions(shape)), 1e-5f);
}

TEST(ShapeScope, IndexWrappingOverNothingFailsAndChangesNothing) {
    // Every face a hole, and a face without corners: nothing to wrap into.
    // Modes 0 and 2 resolve the face by index; a face without corners fails in every mode.
    std::vector<std::pair<std::unique_ptr<Mesh>, std::vector<int>>> meshes;
    meshes.emplace_back(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {face({0, 1, 2}), face({2, 1, 0})},
                               {0, 1, Mesh::HOLE_END, 1, 0, Mesh::HOLE_END}),
                        std::vector<int>{0, 2});
    meshes.emplace_back(meshOf({{0, 0, 0}}, {Mesh::Polygon()}), std::vector<int>{0, 1, 2, 3});
    for (auto& [mesh, modes] : meshes) {
        int up = 1, face = -1, edge = -1;
        EXPECT_FALSE(mesh->resolveFaceEdgeIndices(up, face, edge));
        EXPECT_EQ(up, 1);
        EXPECT_EQ(face, -1);
        Shape shape;
        shape.setGeometry(geometryOf(std::move(mesh)));
        const Fields before = fieldsOf(shape);
        for (int mode : modes)
            EXPECT_FALSE(shape.alignScopeToGeometry(1, mode, -1, -1, Matrix<float>(), true)) << mode;
        EXPECT_EQ(fieldsOf(shape), before);
    }
}

TEST(ShapeScope, LargestFaceWithoutAreaFailsAndChangesNothing) {
    Shape shape;
    shape.setGeometry(
        geometryOf(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {face({0, 1, 2}), face({1, 2, 3})})));
    const Fields before = fieldsOf(shape);
    EXPECT_FALSE(shape.alignScopeToGeometry(2, 3, -3, -2, Matrix<float>(), true));
    EXPECT_FALSE(shape.alignScopeToGeometry(2, 1, -3, 0, Matrix<float>(), true));
    EXPECT_EQ(fieldsOf(shape), before);
}

TEST(ShapeScope, FailedFramesLogTheirWarnings) {
    testsupport::CapturingLogHandler log;
    Shape edge;
    const Mesh::VertexList same{{1, 1, 1}, {1, 1, 1}};
    edge.setGeometry(
        geometryOf(std::make_unique<Mesh>("e", same, Mesh::PolygonList{Mesh::Polygon(0u, 1u, V3(0, 0, 1))},
                                          Mesh::PolygonList(), util::Material(util::Shader::getEmptyShader()))));
    const Fields edgeBefore = fieldsOf(edge);
    EXPECT_FALSE(edge.alignScopeToGeometry(1, 0, 0, 0, Matrix<float>(), true));
    EXPECT_EQ(fieldsOf(edge), edgeBefore);
    EXPECT_TRUE(logged(log, mox::LOG_WARNING, L"alignScopeToGeometry failed (0-length edge?)"));

    // A face whose corners lie on one line has no area.
    Shape flat;
    flat.setGeometry(geometryOf(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {face({0, 1, 2})})));
    const Fields flatBefore = fieldsOf(flat);
    EXPECT_FALSE(flat.alignScopeToGeometry(1, 0, 0, 0, Matrix<float>(), true));
    EXPECT_EQ(fieldsOf(flat), flatBefore);
    EXPECT_TRUE(logged(log, mox::LOG_WARNING, L"alignScopeToGeometry failed (0-area face?)"));

    // A point that the frame builder refuses (convention 3) gives false without a message.
    log.clear();
    Shape point;
    point.setGeometry(geometryOf(std::make_unique<Mesh>("p", Mesh::VertexList{{1, 2, 3}}, Mesh::PolygonList(),
                                                        Mesh::PolygonList{Mesh::Polygon(0u, V3(0, 1, 0))},
                                                        util::Material(util::Shader::getEmptyShader()))));
    EXPECT_FALSE(point.alignScopeToGeometry(3, 0, 0, 0, Matrix<float>(), true));
    EXPECT_TRUE(log.entries().empty());
}

TEST(ShapeScope, PointsAndEdgesAlignOnTheirFirstCorner) {
    Shape point;
    point.setGeometry(geometryOf(
        std::make_unique<Mesh>("p", Mesh::VertexList{{1, 2, 3}, {4, 5, 6}}, Mesh::PolygonList(),
                               Mesh::PolygonList{Mesh::Polygon(1u, V3(0, 1, 0)), Mesh::Polygon(0u, V3(0, 1, 0))},
                               util::Material(util::Shader::getEmptyShader()))));
    // Without edges the element is point 0 whatever the face argument.
    ASSERT_TRUE(point.alignScopeToGeometry(1, 0, 1, 0, Matrix<float>(), false));
    expectNear(point.pivotPosition, {4.f, 5.f, 6.f}, 1e-6f);
    expectNear(axisOf(point.pivotOrientation, 1), {0.f, 1.f, 0.f}, 1e-6f);

    Shape edges;
    edges.setGeometry(geometryOf(std::make_unique<Mesh>(
        "e", Mesh::VertexList{{0, 0, 0}, {2, 0, 0}, {2, 0, 3}},
        Mesh::PolygonList{Mesh::Polygon(0u, 1u, V3(0, 1, 0)), Mesh::Polygon(1u, 2u, V3(0, 1, 0))}, Mesh::PolygonList(),
        util::Material(util::Shader::getEmptyShader()))));
    // Face -1 selects the last edge in modes 0 and 1, modes 2 and 3 take edge 0.
    ASSERT_TRUE(edges.alignScopeToGeometry(2, 0, -1, 0, Matrix<float>(), false));
    expectNear(edges.pivotPosition, {2.f, 0.f, 0.f}, 1e-6f);
    expectNear(axisOf(edges.pivotOrientation, 0), {0.f, 0.f, 1.f}, 1e-6f);
    // The scope is the box of the whole geometry in the new frame, measured from the pivot.
    expectNear(edges.scopeSize, {3.f, 2.f, 0.f}, 1e-6f);
    expectNear(edges.scopeTranslation, {0.f, -2.f, 0.f}, 1e-6f);
    ASSERT_TRUE(edges.alignScopeToGeometry(2, 3, -1, 0, Matrix<float>(), false));
}

} // namespace
