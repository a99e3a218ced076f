// The scope builtins "t", "s", "r", "center", "mirror", "mirrorScope", "rotateScope" and
// "eulerAngleDiff" on the current shape.
#include "PlacementFixture.h"

#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

using namespace placement;

// How t and s read the number after each selector: ABS takes it as it is and REL multiplies it by
// the scope extent. FLT fits whole steps into the extent, so 3 in 10 gives 10/3, and 30 or 0 gives
// the full 10. RATIO gives 0 in both builtins.
constexpr std::int32_t ABS = 0, REL = 1, FLT = 2, RATIO = 3;

// One row of the table: size and rotation set up the scope, call runs the builtin, and the last
// three fields are the scope expected afterwards.
struct ScopeCase {
    const char* name;
    V3 size, rotation;
    std::function<void(Processor&)> call;
    V3 translation, expectedSize, expectedRotation;
};

TEST(TransformBuiltins, ScopeTable) {
    // Two rows worked through: t REL 0.5 on extent 4 is 2 units along the scope's x, which a 90
    // degree turn about y points to -z, giving (0, 0, -2). For r about the centre of a (2, 1, 4)
    // scope, the centre (1, 0.5, 2) turns to (2, 0.5, -1), and the difference (-1, 0, 3) becomes
    // the translation.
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
        // A new shape and processor per row keep one builtin's result from feeding the next.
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

// Selector 0 moves the scope along its own x axis, not the object's, so the turned scope must
// slide along the object's z.
TEST(TransformBuiltins, CenterMovesAlongTheCurrentScopeAxesOnly) {
    auto start = std::make_unique<Shape>();
    start->scopeSize = {4, 4, 4};
    Running run(std::move(start));
    Shape& shape = run.shape();
    // A unit scope turned 90 degrees about y: its x axis is the object's -z.
    shape.scopeSize = {1, 1, 1};
    shape.scopeRotation = {0, 90, 0};
    shape.scopeTranslation = {10, 0, 10};
    // The scope has size 1, so (0.5, 0.5, 0.5) is its centre; the matrix takes it to object space
    // as (10, 0, 10) + (0.5, 0.5, -0.5).
    const V3 before = shape.getPivotScopeMatrix().transformPoint({0.5f, 0.5f, 0.5f});
    run.p().center(0);
    const V3 after = shape.getPivotScopeMatrix().transformPoint({0.5f, 0.5f, 0.5f});
    // The centres were (10.5, 0.5, 9.5) and (2, 2, 2): only z (the scope's x) may change.
    expectNear(before, {10.5f, 0.5f, 9.5f}, 1e-5f);
    // x and y stay 8.5 and -1.5 away from the target centre, which shows that the offset was not
    // applied on the other scope axes.
    expectNear(after, {10.5f, 0.5f, 2.f}, 1e-4f);
}

TEST(TransformBuiltins, CenterFindsTheShapeBelowOrThePredecessor) {
    auto start = std::make_unique<Shape>();
    start->scopeSize = {4, 4, 4};
    Running run(std::move(start));
    // With one stack entry the predecessor's centre counts, however the rule changed the shape.
    run.shape().scopeSize = {2, 2, 2};
    // Selector 2 moves all three axes here: the centre goes from (1, 1, 1) to the predecessor's
    // (2, 2, 2), a shift of 1 on each.
    run.p().center(2);
    expectNear(run.shape().scopeTranslation, {1, 1, 1}, 1e-6f);
    // With two, the shape just below the top.
    run.p().shapeStack.push_back(std::make_unique<Shape>(run.shape(), false));
    // The copy was made while the size was still 2, so the lower shape's centre is (2, 2, 2), and
    // shrinking the current one puts its centre at (1.5, 1.5, 1.5).
    run.shape().scopeSize = {1, 1, 1};
    run.p().center(6);
    // Selector 6 moves z alone, by 2 - 1.5 = 0.5; x and y keep the translation of 1 from the first
    // call.
    expectNear(run.shape().scopeTranslation, {1, 1, 1.5f}, 1e-6f);
    // Takes the extra entry off again, so that the stack is back to one entry when the run is torn
    // down.
    run.p().shapeStack.pop_back();
}

TEST(TransformBuiltins, UnknownCenterSelectorLogsAndCentresAllAxes) {
    testsupport::CapturingLogHandler log;
    auto start = std::make_unique<Shape>();
    start->scopeSize = {4, 4, 4};
    Running run(std::move(start));
    run.shape().scopeSize = {1, 1, 1};
    run.p().center(9);
    // The fallback still moves the shape: its centre goes from 0.5 to the predecessor's 2 on each
    // axis, a shift of 1.5.
    expectNear(run.shape().scopeTranslation, {1.5f, 1.5f, 1.5f}, 1e-6f);
    const auto messages = log.messages();
    // Exactly one message is expected, although three axes are centred.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), L"Rule 'Lot$Building()V' : Unknown center selector."), 1);
}

// Mirroring happens inside the box's own extent, so vertex 0 at the origin lands on the opposite
// side: mirroring x and y of a (2, 3, 4) box takes it to (2, 3, 0). Two mirrored axes amount to a
// rotation, which keeps the winding; one or three would turn the faces inside out unless their
// vertex order is reversed.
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
        // The address and the winding are taken before the call, because mirror gives the shape
        // another geometry. The old one stays alive through the predecessor.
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

// The first three arguments are subtracted from the next three, and the last one picks the angle
// to return. For 10 to 350 the raw difference is 340, which comes back as 340 - 360 = -20.
TEST(TransformBuiltins, EulerAngleDiffTakesTheNearestEquivalent) {
    Running run;
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 0, 0, 0, 350, 2), -10.0, 1e-4);
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 10, 0, 0, 350, 2), -20.0, 1e-4);
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 0, 30, 0, 0, 0), 30.0, 1e-4);
    EXPECT_NEAR(run.p().eulerAngleDiff(0, 0, 0, 30, 0, 0, 1), 0.0, 1e-4);
}

// Both builtins may change the scope but must leave the geometry where it is in object space.
TEST(TransformBuiltins, RotateScopeAndMirrorScopeKeepObjectPositions) {
    std::mt19937 rng(32);
    for (int k = 0; k < 40; ++k) {
        Running run(randomShape(rng));
        const std::vector<V3> before = objectPositions(run.shape());
        const V3 angles = randomVector(rng, -180.f, 180.f);
        run.p().rotateScope(angles.x, angles.y, angles.z);
        EXPECT_LT(largestMove(before, objectPositions(run.shape())), 1e-3f) << "rotateScope " << k;
        // z is mirrored in every round while x and y vary with k: round 0 mirrors all three axes,
        // round 1 z alone. The check still compares with the positions from before rotateScope, so
        // the error of both calls has to fit into 1e-3.
        run.p().mirrorScope(k % 2 == 0, k % 3 == 0, true);
        EXPECT_LT(largestMove(before, objectPositions(run.shape())), 1e-3f) << "mirrorScope " << k;
    }
}

// The shape's pivot, scope and its points in the sized scope frame, for check_scope_turns.py,
// which places them with scipy's rotations.
void writeState(std::ostream& out, const Shape& shape) {
    // The order is part of the file format that the script reads: five vectors, fifteen numbers,
    // then the point count and the points.
    for (const V3& v :
         {shape.pivotPosition, shape.pivotOrientation, shape.scopeTranslation, shape.scopeRotation, shape.scopeSize})
        out << ' ' << v.x << ' ' << v.y << ' ' << v.z;
    Matrix<float> sizing = shape.getSizeMatrix();
    // The vertices are first taken from geometry to scope coordinates and then sized. Rotation and
    // translation are left out, since the script applies those itself.
    sizing *= shape.geometry->getGeometryToScopeTrafo();
    std::vector<V3> points;
    for (const auto& mesh : shape.geometry->meshes)
        for (const V3& v : mesh->vertices)
            points.push_back(sizing.transformPoint(v));
    // The count goes before the points because two states share one line, and the reader must know
    // where the first one ends.
    out << ' ' << points.size();
    for (const V3& p : points)
        out << ' ' << p.x << ' ' << p.y << ' ' << p.z;
}

// Placed independently of our matrices: "rotateScope" and "mirrorScope" keep every point; "r"
// about the scope centre moves the origin by the turn about the centre (and adds the angles, so
// the centre itself stays only where the turns commute).
TEST(TransformBuiltins, ScopeTurnsKeepTheirPointsByScipy) {
    const char* python = "/usr/bin/python3";
    // The file check comes first, so no command is started when the interpreter is absent.
    if (!std::filesystem::exists(python) ||
        testsupport::runCommand(std::string(python) + " -c 'import scipy.spatial.transform' 2>/dev/null").exitCode != 0)
        MOX_SKIP_WITHOUT_CHECKER("python3-scipy not installed");
    testsupport::TempDir dir;
    const std::filesystem::path data = dir.path() / "turns.txt";
    std::ofstream out(data);
    // Nine significant digits are enough to restore a float exactly, so the text adds no error of
    // its own.
    out.precision(9);
    std::mt19937 rng(36);
    const int rounds = 40;
    for (int k = 0; k < rounds; ++k) {
        Running run(randomShape(rng));
        const V3 angles = randomVector(rng, -180.f, 180.f);
        // Tells the script which rule to apply: 1 for the rounds that call r, 0 for rotateScope
        // and mirrorScope, where the points must stay.
        const int kind = k % 3 == 2 ? 1 : 0;
        // The angles are written for mirrorScope rounds too, though that call does not take them,
        // so that each line has the same layout.
        out << kind << ' ' << angles.x << ' ' << angles.y << ' ' << angles.z;
        writeState(out, run.shape());
        if (k % 3 == 0)
            run.p().rotateScope(angles.x, angles.y, angles.z);
        else if (k % 3 == 1)
            run.p().mirrorScope(k % 2 == 0, k % 4 == 1, true);
        else
            run.p().r(0, angles.x, angles.y, angles.z);
        writeState(out, run.shape());
        out << '\n';
    }
    // Flushes the file before another process reads it.
    out.close();
    const std::filesystem::path script = std::filesystem::path(MOX_TEST_SOURCE_DIR) / "check_scope_turns.py";
    const testsupport::CommandResult result =
        testsupport::runCommand(std::string(python) + " " + testsupport::shellQuote(script.string()) + " " +
                                testsupport::shellQuote(data.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // A zero exit code is not enough: the script must also report the number of rounds written, or
    // a run that read too little would pass.
    EXPECT_NE(result.output.find("checked " + std::to_string(rounds)), std::string::npos) << result.output;
}

} // namespace
