/*
 * Checks position and orientation conversion between the pivot, scope, object and world systems,
 * and the rotate and translate operations that rewrite a shape's scope. The hand-written cases run
 * an operation on a Shape and a WorldPlacement, then compare either the stored scope fields or a
 * conversion of the scope back to the target system, so the conversions also serve as the check on
 * the two mutating operations. The last test writes random cases to a text file and has a Python
 * script recompute them; the column order written here must match what that script reads.
 */
#include "builtins/values/Coordinates.h"
#include "shape/Shape.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using values::Triple;
using V = util::Vector3<float>;
using namespace values;

// The origin stays in double while the angles, in degrees, become a float rotation matrix. With
// the default angles the world is only shifted, so expected values can be added up by hand.
WorldPlacement worldAt(double x, double y, double z, V angles = V(0.f, 0.f, 0.f)) {
    WorldPlacement w;
    w.origin = {x, y, z};
    w.rotation = util::Matrix<float>::makeRotation(angles);
    return w;
}

void expectNear(const Triple& got, const Triple& expected, double tolerance) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "component " << i;
}

TEST(Coordinates, PositionsThroughTheWorldOrigin) {
    Shape shape;
    const WorldPlacement world = worldAt(1000, 0, 2000);
    // The scope of a fresh shape sits on the object origin, so only the world origin counts: 1 +
    // 1000 = 1001, and on the way back 2000 - 2000 = 0.
    EXPECT_EQ(convertPosition(shape, world, SCOPE, WORLD, {1, 2, 3})[0], 1001);
    EXPECT_EQ(convertPosition(shape, world, WORLD, OBJECT, {1000, 0, 2000})[2], 0);
    EXPECT_EQ(convertPosition(shape, world, SCOPE, WORLD, {0, 0, 0})[1], 0); // the elevation
    // from a system to itself: exactly the given doubles
    EXPECT_EQ(convertPosition(shape, world, PIVOT, PIVOT, {1e300, 0.1, -3}), (Triple{1e300, 0.1, -3}));
    // 1e300 overflows a float and 0.1 changes when rounded to one, so this exact match holds only
    // if equal systems skip the float matrices.
    EXPECT_EQ(convertOrientation(shape, world, WORLD, WORLD, {0.1, 1e300, 0}), (Triple{0.1, 1e300, 0}));
    // the origin is added in double after the float transform
    const WorldPlacement far = worldAt(1e9 + 0.25, 0, 0);
    // Floats near 1e9 are 64 apart, so a float sum would lose both fractions; in double 0.25 + 0.5
    // gives exactly 0.75.
    EXPECT_EQ(convertPosition(shape, far, OBJECT, WORLD, {0.5, 0, 0})[0], 1e9 + 0.75);
    // A number that names no system, as source or as target, gives a zero triple instead of an
    // error.
    EXPECT_EQ(convertPosition(shape, world, 7, WORLD, {1, 2, 3}), (Triple{0, 0, 0}));
    EXPECT_EQ(convertOrientation(shape, world, SCOPE, -1, {1, 2, 3}), (Triple{0, 0, 0}));
}

TEST(Coordinates, OrientationsCompose) {
    Shape shape;
    const WorldPlacement world = worldAt(0, 0, 0);
    // The tolerance is needed because the angles go through a float matrix and are extracted from
    // it again.
    expectNear(convertOrientation(shape, world, SCOPE, WORLD, {0, 30, 0}), {0, 30, 0}, 1e-4);
    shape.pivotOrientation = V(0.f, 45.f, 0.f);
    shape.scopeRotation = V(0.f, 15.f, 0.f);
    // Both turns are about y, so the angles simply add: 45 from the pivot and 15 from the scope
    // make 60. The reverse conversion below must take the same 60 back to zero.
    expectNear(convertOrientation(shape, world, SCOPE, OBJECT, {0, 0, 0}), {0, 60, 0}, 1e-4);
    expectNear(convertOrientation(shape, world, OBJECT, SCOPE, {0, 60, 0}), {0, 0, 0}, 1e-4);
}

TEST(Coordinates, RotateSetsTheScopeRotation) {
    Shape shape;
    const WorldPlacement world = worldAt(0, 0, 0);
    // In the pivot system the absolute angles are stored as given, which is why this compares
    // exactly and not with a tolerance.
    rotateInSystem(shape, world, ABS, PIVOT, {10, 20, 30});
    EXPECT_EQ(shape.scopeRotation, V(10.f, 20.f, 30.f));
    // Relative turns accumulate on the stored angle: 10 + 10 + 10 = 30.
    rotateInSystem(shape, world, REL, PIVOT, {10, 0, 0});
    rotateInSystem(shape, world, REL, PIVOT, {10, 0, 0});
    EXPECT_EQ(shape.scopeRotation.x, 30.f);

    Shape a, b;
    a.scopeRotation = b.scopeRotation = V(5.f, 0.f, 10.f);
    // Relative to the scope itself, absolute and relative mean the same turn, so both modes must
    // end in identical floats.
    rotateInSystem(a, world, REL, SCOPE, {0, 90, 0});
    rotateInSystem(b, world, ABS, SCOPE, {0, 90, 0});
    EXPECT_EQ(a.scopeRotation, b.scopeRotation);

    // world, abs with zero angles: the scope's world orientation becomes the identity
    Shape c;
    c.pivotOrientation = V(0.f, 40.f, 0.f);
    rotateInSystem(c, world, ABS, WORLD, {0, 0, 0});
    expectNear(convertOrientation(c, world, SCOPE, WORLD, {0, 0, 0}), {0, 0, 0}, 1e-4);

    const V before = c.scopeRotation;
    // An unknown mode (2) or an unknown system (4) leaves the scope rotation untouched.
    rotateInSystem(c, world, 2, PIVOT, {1, 2, 3});
    rotateInSystem(c, world, ABS, 4, {1, 2, 3});
    EXPECT_EQ(c.scopeRotation, before);
}

TEST(Coordinates, TranslateMovesTheScopeOrigin) {
    Shape shape;
    shape.pivotPosition = V(3.f, 4.f, 5.f);
    shape.pivotOrientation = V(0.f, 30.f, 0.f);
    const WorldPlacement world = worldAt(1000, 10, -500, V(0.f, 20.f, 0.f));
    // The target is given in world terms, so the pivot's offset and turn and the world's own turn
    // must all be undone before the translation is stored. Converting the scope origin back to the
    // world shows whether they were.
    translateInSystem(shape, world, ABS, WORLD, {1200, 15, -480});
    expectNear(convertPosition(shape, world, SCOPE, WORLD, {0, 0, 0}), {1200, 15, -480}, 1e-3);

    Shape turned;
    turned.scopeRotation = V(0.f, 90.f, 0.f);
    // The step runs along the scope's own x axis, which a turn of 90 degrees about y points at
    // negative z: (1, 0, 0) becomes (0, 0, -1). The x component is only near zero because of float
    // rounding.
    translateInSystem(turned, worldAt(0, 0, 0), REL, SCOPE, {1, 0, 0});
    EXPECT_NEAR(turned.scopeTranslation.x, 0, 1e-6);
    EXPECT_NEAR(turned.scopeTranslation.z, -1, 1e-6);

    Shape placed;
    placed.pivotPosition = V(7.f, 8.f, 9.f);
    translateInSystem(placed, worldAt(0, 0, 0), ABS, OBJECT, {1, 2, 3});
    EXPECT_EQ(placed.scopeTranslation, V(1.f, 2.f, 3.f)); // not v - pp

    // A relative move in the pivot system adds to the stored translation, (1, 2, 3) + (1, 1, 1) =
    // (2, 3, 4). The unknown mode 5 after it changes nothing.
    translateInSystem(placed, worldAt(0, 0, 0), REL, PIVOT, {1, 1, 1});
    EXPECT_EQ(placed.scopeTranslation, V(2.f, 3.f, 4.f));
    translateInSystem(placed, worldAt(0, 0, 0), 5, PIVOT, {1, 1, 1});
    EXPECT_EQ(placed.scopeTranslation, V(2.f, 3.f, 4.f));
}

// scipy's rotations (extrinsic x, y, z: Rz * Ry * Rx) recompute "convert", "rotate" and
// "translate" in double precision on random placements.
TEST(Coordinates, AgreeWithScipy) {
    // Both the interpreter and the scipy import are probed first, so a machine without them takes
    // the skip path and does not report wrong coordinates.
    if (!std::filesystem::exists("/usr/bin/python3") ||
        testsupport::runCommand("/usr/bin/python3 -c 'import scipy.spatial.transform' 2>/dev/null").exitCode != 0)
        MOX_SKIP_WITHOUT_CHECKER("python3-scipy not installed");
    testsupport::TempDir dir;
    const auto data = dir.path() / "coordinates.txt";
    std::ofstream out(data);
    // 17 significant digits bring a double back unchanged from text, so the script works on the
    // same inputs as the code under test.
    out.precision(17);
    // The fixed seed repeats the same cases from run to run, so a failing line can be reproduced.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(-180.f, 180.f), offset(-50.f, 50.f);
    std::uniform_int_distribution<int> system(0, 3), mode(0, 1);
    // Halving the middle component keeps y angles within -90 to 90, the range of the middle angle
    // when a rotation is split into x, y and z turns. Offsets go through the same lambda and get
    // the smaller y as well.
    auto v3 = [&](std::uniform_real_distribution<float>& d) { return V(d(rng), d(rng) / 2.f, d(rng)); };
    auto put = [&](const auto& v) { out << ' ' << v[0] << ' ' << v[1] << ' ' << v[2]; };
    auto putV = [&](const V& v) { out << ' ' << v.x << ' ' << v.y << ' ' << v.z; };
    int lines = 0;
    for (int i = 0; i < 120; ++i, ++lines) {
        Shape shape;
        shape.pivotPosition = v3(offset);
        shape.pivotOrientation = v3(angle);
        shape.scopeTranslation = v3(offset);
        shape.scopeRotation = v3(angle);
        // The angles are kept apart because the placement holds only the matrix, while the file
        // lists angles.
        const V originAngles = v3(angle);
        WorldPlacement world = worldAt(offset(rng) * 100, offset(rng), offset(rng) * 100, originAngles);
        // The four operations take turns, 30 cases each. All values are drawn whether or not the
        // operation uses them; rotate and translate, for example, ignore the second system.
        const int kind = i % 4, from = system(rng), to = system(rng), m = mode(rng);
        const Triple value{offset(rng), offset(rng), offset(rng)};
        const Triple angles{angle(rng), angle(rng) / 2, angle(rng)};
        static const char* const names[] = {"pos", "orient", "rotate", "translate"};
        // The shape's fields are written before the operation runs, since rotate and translate
        // overwrite the scope fields that the script needs as input.
        out << names[kind];
        put(world.origin);
        putV(originAngles);
        putV(shape.pivotPosition);
        putV(shape.pivotOrientation);
        putV(shape.scopeTranslation);
        putV(shape.scopeRotation);
        if (kind == 0) {
            out << ' ' << from << ' ' << to;
            put(value);
            put(convertPosition(shape, world, from, to, value));
        } else if (kind == 1) {
            out << ' ' << from << ' ' << to;
            put(angles);
            put(convertOrientation(shape, world, from, to, angles));
        } else if (kind == 2) {
            out << ' ' << m << ' ' << from;
            put(angles);
            rotateInSystem(shape, world, m, from, angles);
            putV(shape.scopeRotation);
        } else {
            out << ' ' << m << ' ' << from;
            // World origins reach 5000 in x and z, so world targets are scaled by the same 100 to
            // lie in a comparable range.
            const Triple target = from == WORLD ? Triple{value[0] * 100, value[1], value[2] * 100} : value;
            put(target);
            translateInSystem(shape, world, m, from, target);
            putV(shape.scopeTranslation);
        }
        out << '\n';
    }
    // Closing flushes the buffered lines; the script would otherwise read a truncated file.
    out.close();
    const auto script = std::filesystem::path(MOX_TEST_SOURCE_DIR) / "check_coordinates.py";
    // Standard error is merged into the captured output so that a Python traceback shows up in the
    // failure message.
    const auto result = testsupport::runCommand("/usr/bin/python3 " + testsupport::shellQuote(script.string()) + " " +
                                                testsupport::shellQuote(data.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The exit code alone would not reveal skipped lines, so the summary must also name the number
    // of lines written here.
    EXPECT_NE(result.output.find("checked " + std::to_string(lines) + ", failed 0"), std::string::npos)
        << result.output;
}

} // namespace
