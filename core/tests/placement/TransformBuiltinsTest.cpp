// The scope builtins "t", "s", "r", "center", "mirror", "mirrorScope", "rotateScope" and
// "eulerAngleDiff" on the current shape.
#include "PlacementFixture.h"

#include "testsupport/CapturingLogHandler.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using namespace placement;

constexpr std::int32_t ABS = 0, REL = 1, FLT = 2, RATIO = 3;

struct ScopeCase {
    const char* name;
    V3 size, rotation;
    std::function<void(Processor&)> call;
    V3 translation, expectedSize, expectedRotation;
};

TEST(TransformBuiltins, ScopeTable) {
    const ScopeCase cases[] = {
        {"t REL along a turned x",
         {4, 2, 3},
         {0, 90, 0},
         [](Processor& p) { p.t(REL, 0.5, ABS, 0, ABS, 0); },
         {0, 0, -2},
         {4, 2, 3},
         {0, 90, 0}},
        {"t FLT steps",
         {10, 10, -10},
         {0, 0, 0},
         [](Processor& p) { p.t(FLT, 3, FLT, 30, FLT, 3); },
         {10.f / 3.f, 10, 10.f / 3.f},
         {10, 10, -10},
         {0, 0, 0}},
        {"t FLT 0 and RATIO",
         {10, 7, 5},
         {0, 0, 0},
         [](Processor& p) { p.t(FLT, 0, RATIO, 4, ABS, -1); },
         {10, 0, -1},
         {10, 7, 5},
         {0, 0, 0}},
        {"s REL doubles once",
         {1, 2, 3},
         {0, 0, 0},
         [](Processor& p) { p.s(REL, 2, REL, 2, REL, 2); },
         {0, 0, 0},
         {2, 4, 6},
         {0, 0, 0}},
        {"s RATIO and negative ABS",
         {1, 2, 3},
         {0, 0, 0},
         [](Processor& p) { p.s(RATIO, 5, ABS, -4, FLT, 0); },
         {0, 0, 0},
         {0, -4, 3},
         {0, 0, 0}},
        {"r about the scope centre",
         {2, 1, 4},
         {0, 0, 0},
         [](Processor& p) { p.r(0, 0, 90, 0); },
         {-1, 0, 3},
         {2, 1, 4},
         {0, 90, 0}},
        {"r about the origin",
         {2, 1, 4},
         {0, 0, 0},
         [](Processor& p) { p.r(1, 0, 90, 0); },
         {0, 0, 0},
         {2, 1, 4},
         {0, 90, 0}},
        // Euler angles add: (10, 90, 0) then (0, 90, 0) is (10, 180, 0), not a composed turn.
        {"r adds angles",
         {1, 1, 1},
         {10, 90, 0},
         [](Processor& p) { p.r(0, 90, 0); },
         {0, 0, 0},
         {1, 1, 1},
         {10, 180, 0}},
        {"mirrorScope x",
         {2, 1, 1},
         {0, 0, 0},
         [](Processor& p) { p.mirrorScope(true, false, false); },
         {2, 0, 0},
         {-2, 1, 1},
         {0, 0, 0}},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::make_unique<Shape>();
        start->scopeSize = c.size;
        start->scopeRotation = c.rotation;
        Running run(std::move(start));
        c.call(run.p());
        expectNear(run.shape().scopeTranslation, c.translation, 1e-5f);
        expectNear(run.shape().scopeSize, c.expectedSize, 1e-5f);
        expectNear(run.shape().scopeRotation, c.expectedRotation, 1e-5f);
    }
}

TEST(TransformBuiltins, CenterMovesAlongTheCurrentScopeAxesOnly) {
    auto start = std::make_unique<Shape>();
    start->scopeSize = {4, 4, 4};
    Running run(std::move(start));
    Shape& shape = run.shape();
    // A unit scope turned 90 degrees about y: its x axis is the object's -z.
    shape.scopeSize = {1, 1, 1};
    shape.scopeRotation = {0, 90, 0};
    shape.scopeTranslation = {10, 0, 10};
    const V3 before = shape.getPivotScopeMatrix().transformPoint({0.5f, 0.5f, 0.5f});
    run.p().center(0);
    const V3 after = shape.getPivotScopeMatrix().transformPoint({0.5f, 0.5f, 0.5f});
    // The centres were (10.5, 0.5, 9.5) and (2, 2, 2): only z (the scope's x) may change.
    expectNear(before, {10.5f, 0.5f, 9.5f}, 1e-5f);
    expectNear(after, {10.5f, 0.5f, 2.f}, 1e-4f);
}

TEST(TransformBuiltins, CenterFindsTheShapeBelowOrThePredecessor) {
    auto start = std::make_unique<Shape>();
    start->scopeSize = {4, 4, 4};
    Running run(std::move(start));
    // With one stack entry the predecessor's centre counts, however the rule changed the shape.
    run.shape().scopeSize = {2, 2, 2};
    run.p().center(2);
    expectNear(run.shape().scopeTranslation, {1, 1, 1}, 1e-6f);
    // With two, the shape just below the top.
    run.p().shapeStack.push_back(std::make_unique<Shape>(run.shape(), false));
    run.shape().scopeSize = {1, 1, 1};
    run.p().center(6);
    expectNear(run.shape().scopeTranslation, {1, 1, 1.5f}, 1e-6f);
    run.p().shapeStack.pop_back();
}

TEST(TransformBuiltins, UnknownCenterSelectorLogsAndCentresAllAxes) {
    testsupport::CapturingLogHandler log;
    auto start = std::make_unique<Shape>();
    start->scopeSize = {4, 4, 4};
    Running run(std::move(start));
    run.shape().scopeSize = {1, 1, 1};
    run.p().center(9);
    expectNear(run.shape().scopeTranslation, {1.5f, 1.5f, 1.5f}, 1e-6f);
    const auto messages = log.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), L"Rule 'Lot$Building()V' : Unknown center selector."), 1);
}

TEST(TransformBuiltins, MirrorReversesFacesOnAnOddAxisCount) {
    struct Case {
        bool x, y, z, reversed;
        V3 firstVertex;
    } cases[] = {{true, false, false, true, {2, 0, 0}},
                 {true, true, false, false, {2, 3, 0}},
                 {true, true, true, true, {2, 3, 4}},
                 {false, false, false, false, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << c.y << c.z);
        auto start = std::make_unique<Shape>();
        start->setGeometry(geometryOf(box({0, 0, 0}, {2, 3, 4})));
        Running run(std::move(start));
        const CoreGeometry* shared = run.shape().geometry.get();
        const Mesh::IndexList winding = shared->meshes[0]->faces[0].vertexIndices;
        run.p().mirror(c.x, c.y, c.z);
        const CoreGeometry& g = *run.shape().geometry.get();
        // Always a private copy; the predecessor keeps the original.
        EXPECT_NE(&g, shared);
        EXPECT_EQ(run.predecessor->geometry.get(), shared);
        expectNear(g.meshes[0]->vertices[0], c.firstVertex, 0.f);
        EXPECT_EQ(g.meshes[0]->faces[0].vertexIndices != winding, c.reversed);
        // Faces still point outwards: the bottom face's normal stays on -y, unless y was mirrored
        // (then the face is the top one).
        EXPECT_FLOAT_EQ(g.meshes[0]->faces[0].normal.y, c.y ? 1.f : -1.f);
    }
}

TEST(TransformBuiltins, EulerAngleDiffTakesTheNearestEquivalent) {
    Running run;
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 0, 0, 0, 350, 2), -10.0, 1e-4);
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 10, 0, 0, 350, 2), -20.0, 1e-4);
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 0, 30, 0, 0, 0), 30.0, 1e-4);
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 0, 30, 0, 0, 1), 0.0, 1e-4);
}

TEST(TransformBuiltins, RotateScopeAndMirrorScopeKeepObjectPositions) {
    std::mt19937 rng(32);
    for (int k = 0; k < 40; ++k) {
        Running run(randomShape(rng));
        const std::vector<V3> before = objectPositions(run.shape());
        const V3 angles = randomVector(rng, -180.f, 180.f);
        run.p().rotateScope(angles.x, angles.y, angles.z);
        EXPECT_LT(largestMove(before, objectPositions(run.shape())), 1e-3f) << "rotateScope " << k;
        run.p().mirrorScope(k % 2 == 0, k % 3 == 0, true);
        EXPECT_LT(largestMove(before, objectPositions(run.shape())), 1e-3f) << "mirrorScope " << k;
    }
}

} // namespace
