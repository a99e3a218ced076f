/*
 * Aligns, rotates and mirrors the scope of random shapes and checks that geometry and trim planes
 * stay where they are in object space. operations() builds a list of named closures, and the first
 * test runs each on 25 shapes drawn from one seeded generator, comparing positions taken before
 * and after. The other two tests look at the new frame itself: the scope offsets are zero, the
 * pivot sits on a corner, and the box alignment picks the expected axis.
 */
#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace shapetest;

// The name identifies the case in failure messages; run draws its random arguments, if it needs
// them, from the test's generator.
struct Operation {
    std::string name;
    std::function<bool(Shape&, std::mt19937&)> run; // false: the operation declined, nothing to check
};

// The overloads of the builtin with their (mode, face, edge) codes.
std::vector<Operation> operations() {
    std::vector<Operation> ops;
    ops.push_back({"rotateScope", [](Shape& s, std::mt19937& rng) {
                       const V3 d = randomVector(rng, -180.f, 180.f);
                       s.rotateScope(d.x, d.y, d.z);
                       return true;
                   }});
    ops.push_back({"mirrorScope", [](Shape& s, std::mt19937& rng) {
                       s.mirrorScope(rng() % 2 == 0, rng() % 2 == 0, rng() % 2 == 0);
                       return true;
                   }});
    ops.push_back({"alignScopeToAxes", [](Shape& s, std::mt19937& rng) {
                       s.alignScopeToAxes(randomRotation(rng));
                       return true;
                   }});
    // Each code is captured by value because the closures run after the loop variable is gone.
    for (int code = 0; code <= 10; ++code)
        ops.push_back({"alignScopeToAxis " + std::to_string(code), [code](Shape& s, std::mt19937& rng) {
                           s.alignScopeToAxis(code, randomRotation(rng));
                           return true;
                       }});
    for (int pair = 0; pair <= 5; ++pair)
        ops.push_back({"alignScopeToGeometryBBox " + std::to_string(pair), [pair](Shape& s, std::mt19937&) {
                           s.alignScopeToGeometryBBox(pair);
                           return true;
                       }});
    // In the table below mode 1 marks a face selector, 2 an edge selector, 3 both and 0 plain
    // indices.
    struct Codes {
        int mode, face, edge;
    };
    const Codes overloads[] = {
        {3, -1, 0},                                                                   // (upAxis, "auto")
        {3, -4, -2}, {3, -4, -1}, {3, -3, -2}, {3, -3, -1}, {3, -2, -2}, {3, -2, -1}, // selectors
        {2, 0, -2},  {2, 3, -1},  {2, -1, -2},                                        // face index, edge selector
        {1, -3, 2},  {1, -2, -1},                                                     // face selector, edge index
        {0, 1, 2},   {0, -2, 7},  {0, 0, 3},                                          // face and edge index, edge index
    };
    // Fifteen rows with two up axes make 30 operations.
    for (const Codes& c : overloads)
        for (int up : {1, 2})
            ops.push_back({"alignScopeToGeometry up " + std::to_string(up) + " mode " + std::to_string(c.mode) +
                               " face " + std::to_string(c.face) + " edge " + std::to_string(c.edge),
                           [c, up](Shape& s, std::mt19937& rng) {
                               return s.alignScopeToGeometry(up, c.mode, c.face, c.edge, randomRotation(rng), true);
                           }});
    return ops;
}

TEST(ShapeAlignProperty, EveryAlignmentKeepsGeometryAndTrimPlanesInPlace) {
    // The fixed seed makes a failure repeatable. The generator runs on through all operations, so
    // adding one or drawing one more number changes the shapes of those after it.
    std::mt19937 rng(20240611);
    for (const Operation& op : operations()) {
        int checked = 0;
        for (int round = 0; round < 25; ++round) {
            std::unique_ptr<Shape> shape = randomShape(rng);
            const std::vector<V3> before = objectPositions(*shape);
            const std::vector<V3> planesBefore = trimPlanePositions(*shape);
            if (!op.run(*shape, rng))
                continue;
            ++checked;
            EXPECT_LT(largestMove(before, objectPositions(*shape)), 1e-4f) << op.name << " round " << round;
            // Trim planes are re-expressed for the new pivot: they do not move either.
            EXPECT_LT(largestMove(planesBefore, trimPlanePositions(*shape)), 1e-4f) << op.name << " round " << round;
        }
        // An operation that declined all 25 rounds would pass without a single comparison, so at
        // least one must have run.
        EXPECT_GT(checked, 0) << op.name;
    }
}

TEST(ShapeAlignProperty, AlignmentsSeatThePivotOnTheScope) {
    // After re-seating, the scope has no translation or rotation left; after a face alignment the
    // pivot lies on a corner of the geometry.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::unique_ptr<Shape> shape = randomShape(rng);
        shape->alignScopeToAxis(static_cast<int>(rng() % 11), randomRotation(rng));
        EXPECT_EQ(shape->scopeTranslation, V3());
        EXPECT_EQ(shape->scopeRotation, V3());
        // Works on the shape that the axis alignment has just re-seated, not on a new one.
        shape->alignScopeToGeometryBBox(static_cast<int>(rng() % 6));
        EXPECT_EQ(shape->scopeTranslation, V3());
        EXPECT_EQ(shape->scopeRotation, V3());
        // Mode 0 takes face 1 and edge 1 by index; a refusal ends the test, since the pivot check
        // below needs the alignment.
        ASSERT_TRUE(shape->alignScopeToGeometry(2, 0, 1, 1, Matrix<float>(), true));
        // Stays infinite when there are no positions, so the check below then fails.
        float nearest = INFINITY;
        for (const V3& p : objectPositions(*shape))
            nearest = std::min(nearest, (p - shape->pivotPosition).length());
        EXPECT_LT(nearest, 1e-4f);
    }
}

TEST(ShapeAlignProperty, BBoxAlignmentFollowsTheLongSideOfTheMinimumRectangle) {
    // A 4 x 1 x 0.5 box turned by 30 degrees about y inside an unrotated scope: "xz" puts the new
    // x axis along the long side, "zx" puts z along it; y stays up in both.
    for (const auto& [pair, axis] : std::vector<std::pair<int, int>>{{2, 0}, {3, 2}}) {
        Shape shape;
        auto mesh = box({0, 0, 0}, {4, 0.5f, 1});
        mesh->transform(Matrix<float>::makeRotation(0.f, 30.f, 0.f));
        shape.setGeometry(geometryOf(std::move(mesh)));
        shape.scopeSize = {5.f, 0.5f, 5.f};
        const std::vector<V3> before = objectPositions(shape);
        const util::AABB<float> box = shape.geometry->getBoundingBox();
        // Making the scope as large as the geometry's bounding box leaves the mesh undistorted, so
        // its sides stay 4 and 1. This changes positions, so the reference is taken after it.
        shape.scopeSize = box.max - box.min;
        const std::vector<V3> exact = objectPositions(shape);
        shape.alignScopeToGeometryBBox(pair);
        const V3 longSide = Matrix<float>::makeRotation(0.f, 30.f, 0.f).transformDirection({1, 0, 0});
        const V3 a = axisOf(shape.pivotOrientation, axis);
        // The new axis may point either way along the long side, hence the absolute value.
        EXPECT_NEAR(std::fabs(V3::dot(a, longSide)), 1.f, 1e-5f) << pair;
        expectNear(axisOf(shape.pivotOrientation, 1), {0, 1, 0}, 1e-5f);
        expectNear(shape.scopeSize, axis == 0 ? V3(4.f, 0.5f, 1.f) : V3(1.f, 0.5f, 4.f), 1e-4f);
        EXPECT_LT(largestMove(exact, objectPositions(shape)), 1e-4f);
        (void)before;
    }
    // Other pair codes and a geometry without vertices change nothing.
    Shape shape;
    shape.setGeometry(geometryOf(std::make_unique<Mesh>("empty")));
    shape.pivotPosition = {1, 2, 3};
    // Code 0 is a valid pair, so it is the missing vertices that stop it here; below, the geometry
    // is the default one and the codes 6 and -1 lie just outside 0 to 5.
    shape.alignScopeToGeometryBBox(0);
    EXPECT_EQ(shape.pivotPosition, V3(1, 2, 3));
    Shape other;
    other.pivotPosition = {1, 2, 3};
    other.alignScopeToGeometryBBox(6);
    other.alignScopeToGeometryBBox(-1);
    EXPECT_EQ(other.pivotPosition, V3(1, 2, 3));
    EXPECT_EQ(other.geometry.get(), Shape::getDefaultGeometry());
}

} // namespace
