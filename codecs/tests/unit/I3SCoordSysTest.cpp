/*
 * Checks how I3SCoordSys turns scene positions, normals and radii into layer coordinates, along
 * with the quaternion and vector helpers beside it. The frame cases hand it a CountingCallbacks,
 * whose answers can replace the georeference and whose counters show which queries were made.
 * Local frames apply a quarter turn about x and scale heights by the unit; global frames give
 * WGS84 longitude and latitude and leave heights alone. Counters add up over the life of the
 * callbacks object, so a case that measures one step must clear them or reckon with the earlier
 * ones.
 */
#include "I3SSupport.h"

#include "i3s/CoordinateSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace i3stest;
using i3s::Vec3;

// Answers coordinate queries with a function (or the core's default) and counts them per
// selector.
class CountingCallbacks final : public testsupport::AcceptingCallbacks<mox::Callbacks> {
public:
    // While empty, the core's own georeference answers. The shape index is not passed on.
    std::function<double(CoordSelector, double, double, double)> answer;
    std::map<CoordSelector, int> queries;

    double lumoGetCoord(std::size_t index, CoordSelector selector, double x, double y, double z,
                        mox::Status* status) override {
        ++queries[selector];
        if (answer)
            return answer(selector, x, y, z);
        // The qualified name calls the core's implementation directly instead of dispatching back
        // to this override.
        return mox::Callbacks::lumoGetCoord(index, selector, x, y, z, status);
    }
    int total() const {
        int n = 0;
        for (const auto& [s, count] : queries)
            n += count;
        return n;
    }
};

// Streams the component index, so a failure names the axis. The default tolerance suits values
// that are copied or negated; scaled ones pass a wider one.
void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-12) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

TEST(I3SCoordSys, ALocalSceneOfTheDefaultCallbackIsTheQuarterTurnInMeters) {
    CountingCallbacks callbacks;
    i3s::I3SCoordSys cs(&callbacks, true, L"2056", L"EPSG");
    // (x, y, z) becomes (x, -z, y): depth 3 turns into -3 and height 2 moves to the third place.
    expectNear(cs.toOutput({1, 2, 3}), {1, -3, 2});
    EXPECT_EQ(cs.getUnit(), "meter");
    EXPECT_EQ(cs.getCode(), L"2056");
    EXPECT_EQ(cs.getNormalReferenceFrame(), "vertex-reference-frame");
    expectNear(cs.toOutputNormal({0.6, 0, 0.8}, {5, 5, 5}, {}), {0.6, -0.8, 0});
    // One rotation holds for the whole local scene, so far-apart positions must give exactly equal
    // quaternions.
    const i3s::Quaternion r = cs.getLocalRotation({0, 0, 0});
    EXPECT_EQ(cs.getLocalRotation({1000, -3, 77}), r);
    // Components are x, y, z, w: sine and cosine of 45 degrees, a turn of 90 degrees about x.
    EXPECT_DOUBLE_EQ(r[0], 0.70710678118);
    EXPECT_DOUBLE_EQ(r[3], 0.70710678118);
}

TEST(I3SCoordSys, AScaledProjectionGivesFeetAndScalesHeightsWithAScaleComputedOnce) {
    CountingCallbacks callbacks;
    // The shift by 100 must show up in positions but cancel out of the unit scale.
    callbacks.answer = [](mox::Callbacks::CoordSelector s, double x, double, double z) {
        return s == mox::Callbacks::COORD_PROJECTED_X ? 3.28 * x + 100 : -3.28 * z;
    };
    i3s::I3SCoordSys cs(&callbacks, true, L"2056", L"EPSG");
    expectNear(cs.toOutput({1, 2, 3}), {103.28, -9.84, 2 * 3.28}, 1e-9);
    EXPECT_NEAR(cs.getUnitScale(), 3.28, 1e-12);
    // One of these queries belongs to the conversion, the other two to working out the scale.
    EXPECT_EQ(callbacks.queries[mox::Callbacks::COORD_PROJECTED_X], 3);
    expectNear(cs.toOutput({0, 10, 0}), {100, 0, 32.8}, 1e-9);
    // The radius becomes 2 * 3.28 = 6.56 from the stored scale: the count below has grown only by
    // the query of the second conversion.
    EXPECT_NEAR(cs.scaleRadius({50, 0, 0}, 2), 6.56, 1e-9);
    EXPECT_EQ(callbacks.queries[mox::Callbacks::COORD_PROJECTED_X], 4);
    EXPECT_EQ(cs.getUnit(), "feet");

    CountingCallbacks undefined;
    undefined.answer = [](mox::Callbacks::CoordSelector, double, double, double) { return std::nan(""); };
    EXPECT_EQ(i3s::I3SCoordSys(&undefined, true, L"1", L"EPSG").getUnit(), "feet");
}

TEST(I3SCoordSys, AGlobalSceneIsWGS84WithUnscaledHeights) {
    CountingCallbacks callbacks;
    i3s::I3SCoordSys cs(&callbacks, false, L"2056", L"IGNF");
    // A global scene ignores the code and authority it was given.
    EXPECT_EQ(cs.getCode(), L"4326");
    EXPECT_EQ(cs.getAuthority(), L"EPSG");
    EXPECT_EQ(cs.getUnit(), "meter");
    EXPECT_EQ(cs.getNormalReferenceFrame(), "east-north-up");
    const Vec3 g = cs.toOutput({1000, 7, -2000});
    EXPECT_EQ(g[2], 7.0);
    EXPECT_NEAR(g[0], callbacks.lumoGetCoord(0, mox::Callbacks::COORD_LONGITUDE, 1000, 7, -2000, nullptr), 0);
    EXPECT_GT(g[1], 0.0); // north is -z
}

TEST(I3SCoordSys, GlobalNormals) {
    CountingCallbacks callbacks;
    i3s::I3SCoordSys cs(&callbacks, false, L"", L"");
    const Vec3 p{1000, 0, -2000};
    const Vec3 g = cs.toOutput(p);
    // Converting p has already queried the callbacks, so the counters start over and total()
    // covers the two vertical normals alone.
    callbacks.queries.clear();
    expectNear(cs.toOutputNormal({0, 1, 0}, p, g), {0, 0, 1});
    expectNear(cs.toOutputNormal({0, -1, 0}, p, g), {0, 0, -1});
    // Straight up and straight down have no horizontal part to turn, so they need no georeference.
    EXPECT_EQ(callbacks.total(), 0);

    const double s = std::sqrt(0.5);
    const struct {
        Vec3 d;
        Vec3 expected;
    } cases[] = {{{1, 0, 0}, {1, 0, 0}}, {{0, 0, -1}, {0, 1, 0}}, {{s, 0, s}, {s, -s, 0}}};
    // East stays x, scene -z becomes north, and the diagonal (s, 0, s) points south-east.
    for (const auto& c : cases) {
        const Vec3 n = cs.toOutputNormal(c.d, p, g);
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-12);
        expectNear(n, c.expected, 1e-6);
    }
    const Vec3 tilted = cs.toOutputNormal({0.6, 0.8, 0}, p, g);
    EXPECT_NEAR(tilted[0], 0.6, 1e-6);
    // The vertical part goes through unchanged; only the horizontal 0.6 depends on the
    // georeference.
    EXPECT_DOUBLE_EQ(tilted[2], 0.8);

    // Normals about another reference point: as a fresh frame answers them, whatever came before.
    const Vec3 q{-50000, 0, 70000};
    const Vec3 h = cs.toOutput(q);
    i3s::I3SCoordSys fresh(&callbacks, false, L"", L"");
    for (const Vec3& d : {Vec3{s, 0, s}, Vec3{0.6, 0.8, 0}}) {
        const Vec3 again = cs.toOutputNormal(d, q, h);
        const Vec3 expected = fresh.toOutputNormal(d, q, h);
        // Compared exactly: cs has already answered for p, and anything kept from there would show
        // against the fresh frame.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(again[k], expected[k]);
    }

    // A georeference that does not move with the position leaves no horizontal direction.
    CountingCallbacks fixed;
    fixed.answer = [](mox::Callbacks::CoordSelector, double, double, double) { return 12.0; };
    i3s::I3SCoordSys flat(&fixed, false, L"", L"");
    // With 12.0 at every position no east or north can be derived, and the normal takes the
    // quarter turn of a local scene instead.
    expectNear(flat.toOutputNormal({0.6, 0, 0.8}, p, flat.toOutput(p)), {0.6, -0.8, 0});
}

TEST(I3SCoordSys, QuaternionFromAxesMatchesScipyUpToSignInAllBranches) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    testsupport::TempDir dir;
    // Importing the module on its own tells an absent scipy, which skips the test, from a failing
    // script, which fails it further down.
    const auto probe = runPython(dir, "import scipy.spatial.transform\n", "");
    if (probe.exitCode != 0)
        MOX_SKIP_WITHOUT_CHECKER("scipy not available");
    // Rotations of 40 degrees (positive trace) and of 170 degrees about axes near x, y and z
    // (the three other branches).
    auto rotation = [](Vec3 axis, double angle) {
        const double l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (double& c : axis)
            c /= l;
        const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        const double x = axis[0], y = axis[1], z = axis[2];
        // Rows of R; the columns are the axes handed over.
        return std::array<Vec3, 3>{Vec3{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                                   Vec3{t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                                   Vec3{t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    };
    // The trace is 1 + 2 cos(angle): about 2.53 for 0.7 radians and about -0.97 for 170 degrees.
    const double big = 170 * M_PI / 180;
    const std::vector<std::array<Vec3, 3>> matrices = {rotation({1, 2, 3}, 0.7), rotation({1, 0.1, 0.2}, big),
                                                       rotation({0.1, 1, 0.2}, big), rotation({0.2, 0.1, 1}, big)};
    std::string arguments;
    for (const auto& m : matrices)
        for (const auto& row : m)
            for (const double v : row)
                arguments += " " + std::to_string(v);
    const auto result = runPython(dir,
                                  "import sys\nfrom scipy.spatial.transform import Rotation\n"
                                  "v = [float(a) for a in sys.argv[1:]]\n"
                                  "for i in range(0, len(v), 9):\n"
                                  "    q = Rotation.from_matrix([v[i:i+3], v[i+3:i+6], v[i+6:i+9]]).as_quat()\n"
                                  "    print(' '.join(repr(x) for x in q))\n",
                                  arguments);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    for (const auto& m : matrices) {
        // The values as scipy read them: the six-digit text of the arguments.
        std::array<Vec3, 3> rows;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r][c] = std::stod(std::to_string(m[r][c]));
        // Axes are columns, so each one gathers the same index from all three rows.
        const i3s::Quaternion q = i3s::quaternionFromAxes({rows[0][0], rows[1][0], rows[2][0]},
                                                          {rows[0][1], rows[1][1], rows[2][1]},
                                                          {rows[0][2], rows[1][2], rows[2][2]});
        i3s::Quaternion expected;
        lines >> expected[0] >> expected[1] >> expected[2] >> expected[3];
        // q and -q stand for the same rotation; a negative dot product means that scipy chose the
        // other one.
        const double sign = (q[0] * expected[0] + q[1] * expected[1] + q[2] * expected[2] + q[3] * expected[3]) < 0
                                ? -1.0
                                : 1.0;
        // The tolerance leaves room for matrix entries rounded to six decimals.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sign * q[i], expected[i], 1e-5) << i;
    }
}

TEST(I3SCoordSys, HamiltonProductAndNormalizeFallback) {
    const i3s::Quaternion i{1, 0, 0, 0}, j{0, 1, 0, 0};
    // With the scalar part last, i * j is k, and swapping the factors negates it.
    EXPECT_EQ(i3s::hamilton(i, j), (i3s::Quaternion{0, 0, 1, 0}));
    EXPECT_EQ(i3s::hamilton(j, i), (i3s::Quaternion{0, 0, -1, 0}));
    Vec3 tiny{1e-26, 0, 0};
    // Too short to carry a direction: the function returns false and leaves the y axis in its
    // argument.
    EXPECT_FALSE(i3s::normalizeWithFallback(tiny));
    EXPECT_EQ(tiny, (Vec3{0, 1, 0}));
    Vec3 v{3, 0, 4};
    EXPECT_TRUE(i3s::normalizeWithFallback(v));
    expectNear(v, {0.6, 0, 0.8});
}

} // namespace
