#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace shapetest;

// The new pivot axes of each corner as (signed) old scope axes: 1 = X, 2 = Y, 3 = Z, negative
// for negated. Rows are corners 0 to 7; columns xyz, yzx, zxy, each new x, y, z.
const int AXIS_TABLE[8][3][3] = {
    {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}},          {{3, 2, -1}, {-1, 3, 2}, {2, -1, 3}},
    {{-1, 2, -3}, {-3, -1, 2}, {2, -3, -1}},    {{-3, 2, 1}, {1, -3, 2}, {2, 1, -3}},
    {{3, -2, 1}, {1, 3, -2}, {-2, 1, 3}},       {{-1, -2, 3}, {3, -1, -2}, {-2, 3, -1}},
    {{-3, -2, -1}, {-1, -3, -2}, {-2, -1, -3}}, {{1, -2, -3}, {-3, 1, -2}, {-2, -3, 1}},
};

// A shape with a rotated pivot and scope around a box, optionally with a fit box of its own.
std::unique_ptr<Shape> placedShape(bool fitBox) {
    auto shape = std::make_unique<Shape>();
    shape->setGeometry(geometryOf(box({0, 0, 0}, {1, 2, 3})));
    shape->pivotPosition = {1, -2, 0.5f};
    shape->pivotOrientation = {10, 20, 30};
    shape->scopeTranslation = {0.5f, 1, -1};
    shape->scopeRotation = {-15, 40, 5};
    shape->scopeSize = {2, 3, 4};
    if (fitBox)
        CoreGeometry::setFitBox(shape->geometry, {0.5f, 0.8f, 1.f}, {0.1f, 0.2f, 0.f});
    return shape;
}

V3 oldAxis(const Shape& before, int code) {
    Matrix<float> f = before.getPivotMatrix();
    f *= before.getScopePlacement();
    V3 unit;
    unit[std::abs(code) - 1] = 1.f;
    return f.transformDirection(unit) * (code < 0 ? -1.f : 1.f);
}

TEST(ShapeSetPivot, AllTwentyFourAxisAssignmentsKeepTheGeometryAndPointIntoTheScope) {
    for (bool fitBox : {false, true}) {
        for (int map = 1; map <= 3; ++map) {
            for (int corner = 0; corner < 8; ++corner) {
                SCOPED_TRACE(testing::Message() << "fit " << fitBox << " map " << map << " corner " << corner);
                std::unique_ptr<Shape> before = placedShape(fitBox);
                std::unique_ptr<Shape> shape = placedShape(fitBox);
                const std::vector<V3> positions = objectPositions(*shape);
                // The old scope box's corners in object space.
                std::vector<V3> scopeCorners;
                for (int c = 0; c < 8; ++c)
                    scopeCorners.push_back(shape->getPivotScopeMatrix().transformPoint(
                        {static_cast<float>(c & 1), static_cast<float>((c >> 1) & 1),
                         static_cast<float>((c >> 2) & 1)}));

                shape->setPivot(map, corner);
                EXPECT_EQ(shape->scopeTranslation, V3());
                EXPECT_EQ(shape->scopeRotation, V3());
                EXPECT_LT(largestMove(positions, objectPositions(*shape)), 1e-4f);
                for (int k = 0; k < 3; ++k)
                    expectNear(axisOf(shape->pivotOrientation, k), oldAxis(*before, AXIS_TABLE[corner][map - 1][k]),
                               1e-5f);
                // The scope is the same box, now in the pivot's positive octant.
                Matrix<float> inverse;
                shape->getPivotMatrix().invert(inverse);
                for (const V3& p : scopeCorners) {
                    const V3 local = inverse.transformPoint(p);
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_GE(local[k], -1e-4f);
                        EXPECT_LE(local[k], shape->scopeSize[k] + 1e-4f);
                    }
                }
            }
        }
    }
}

TEST(ShapeSetPivot, CornersAndSizes) {
    // Corner 0 of an unrotated scope: the pivot moves to the scope origin and keeps its axes.
    Shape shape;
    shape.setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    shape.scopeTranslation = {1, 2, 3};
    shape.setPivot(1, 0);
    EXPECT_EQ(shape.pivotPosition, V3(1, 2, 3));
    EXPECT_EQ(shape.pivotOrientation, V3());
    EXPECT_EQ(shape.scopeTranslation, V3());

    // Corner 6: the far top corner, axes (-Z, -Y, -X), sizes permuted.
    Shape far;
    far.setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    far.scopeSize = {2, 3, 4};
    far.setPivot(1, 6);
    expectNear(far.pivotPosition, {2, 3, 4}, 1e-6f);
    expectNear(axisOf(far.pivotOrientation, 0), {0, 0, -1}, 1e-6f);
    expectNear(axisOf(far.pivotOrientation, 1), {0, -1, 0}, 1e-6f);
    expectNear(far.scopeSize, {4, 3, 2}, 0.f);

    // Corner -1 is corner 7, corner 9 is corner 1.
    for (const auto& [given, same] : std::vector<std::pair<int, int>>{{-1, 7}, {9, 1}, {-9, 7}}) {
        std::unique_ptr<Shape> a = placedShape(false), b = placedShape(false);
        a->setPivot(2, given);
        b->setPivot(2, same);
        EXPECT_EQ(a->pivotPosition, b->pivotPosition) << given;
        EXPECT_EQ(a->pivotOrientation, b->pivotOrientation) << given;
    }

    // A flat geometry gets size 0 on its flat axis; a negative size becomes positive while the
    // corner is found with the signed size.
    Shape flat;
    flat.setGeometry(geometryOf(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {face({0, 1, 2, 3})})));
    flat.scopeSize = {2, 5, -3};
    flat.setPivot(1, 2);
    EXPECT_EQ(flat.scopeSize, V3(2, 0, 3));
    // Corner 2 is unit (1, 0, 1): x at 2, z at -3.
    expectNear(flat.pivotPosition, {2, 0, -3}, 1e-6f);
}

TEST(ShapeSetPivot, EightThreadsMakingTheFirstCallAgree) {
    // Each test case runs in a process of its own, so this is the process's first call.
    constexpr int THREADS = 8;
    std::vector<std::unique_ptr<Shape>> shapes;
    for (int i = 0; i < THREADS; ++i)
        shapes.push_back(placedShape(true));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < THREADS)
                std::this_thread::yield();
            shapes[i]->setPivot(3, 5);
        });
    for (std::thread& t : threads)
        t.join();
    std::unique_ptr<Shape> reference = placedShape(true);
    reference->setPivot(3, 5);
    for (const auto& s : shapes) {
        EXPECT_EQ(s->pivotPosition, reference->pivotPosition);
        EXPECT_EQ(s->pivotOrientation, reference->pivotOrientation);
        EXPECT_EQ(s->scopeSize, reference->scopeSize);
        EXPECT_EQ(s->geometry->fitOffset, reference->geometry->fitOffset);
        EXPECT_EQ(s->geometry->meshes[0]->vertices, reference->geometry->meshes[0]->vertices);
    }
}

} // namespace
