/*
 * Checks how rotation matrices are built from Euler angles in degrees and how angles are read back
 * from a matrix or from three axis vectors, including the pitches of +-90 where the angles are no
 * longer unique. Small helpers measure how well angles reproduce a matrix or a set of axes, and
 * most tests compare the library with a formula or decision written out again in the test. Where a
 * shortcut must not change the result, floats are compared bit by bit instead of within a
 * tolerance. Random inputs come from fixed seeds, and the last test writes its rotations to a file
 * that a Python script checks with scipy.
 */
#include "util/math/AxisFrames.h"
#include "util/math/EulerAngles.h"
#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

namespace {

using util::Matrix;
using V3 = util::Vector3<float>;

// Each component is checked on its own, so a failure names the axis. A tolerance of 0 demands
// equal values, though -0 still equals 0.
void expectNear(const V3& a, const V3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Returns the largest absolute difference among the nine rotation entries. Comparing matrices
// instead of angles matters at a pitch of +-90, where different angle triples describe the same
// rotation.
float rebuildError(const V3& angles, const Matrix<float>& r) {
    const Matrix<float> back = Matrix<float>::makeRotation(angles);
    float e = 0.f;
    for (int i = 0; i < 9; ++i)
        e = std::max(e, std::fabs(back(i % 3, i / 3) - r(i % 3, i / 3)));
    return e;
}

TEST(MatrixRotation, RotationConventionAndAngles) {
    const Matrix<float> r = Matrix<float>::makeRotation(0.f, 90.f, 0.f);
    expectNear(r.transformDirection({1, 0, 0}), {0, 0, -1}, 1e-6f);
    expectNear(r.transformDirection({0, 0, 1}), {1, 0, 0}, 1e-6f);
    EXPECT_EQ(r[12], 0.f);

    // The same triple can be expected back because the pitch of 20 lies well inside +-90.
    expectNear(Matrix<float>::makeRotation(10.f, 20.f, 30.f).toEulerAngles(), {10, 20, 30}, 1e-4f);
    // R = Rz * Ry * Rx: rotating about x first.
    const Matrix<float> xThenZ = Matrix<float>::makeRotation(90.f, 0.f, 90.f);
    // Turning about x takes y to z, which the turn about z then leaves alone. In the opposite
    // order y would end at (-1, 0, 0).
    expectNear(xThenZ.transformDirection({0, 1, 0}), {0, 0, 1}, 1e-6f);
    expectNear(xThenZ.transformDirection({1, 0, 0}), {0, 1, 0}, 1e-6f);
}

TEST(MatrixRotation, RotateMultipliesOnTheRightAndSkipsZeroAngles) {
    Matrix<float> m;
    m.translate(1.f, 2.f, 3.f);
    const Matrix<float> before = m;
    m.rotate(0.f, 0.f, 0.f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], before[i]);
    m.rotate(V3(0.f, 0.f, 90.f));
    // translate * rotate: the rotation acts first, the translation stays.
    expectNear(m.transformPoint({1, 0, 0}), {1, 3, 3}, 1e-6f);
    // rotate must give the same values as the explicit product, so the comparison has no
    // tolerance.
    Matrix<float> product = before;
    product *= Matrix<float>::makeRotation(0.f, 0.f, 90.f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], product[i]);
}

// Compares the stored bytes, so unlike == it tells -0 from 0.
bool sameBits(const Matrix<float>& a, const Matrix<float>& b) {
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

// operator*= overwrites its left operand while multiply writes to a separate matrix. Every ordered
// pair must agree to the bit, including rounding and the sign of each zero.
TEST(MatrixRotation, InPlaceProductRoundsAndSignsZerosAsMultiply) {
    Matrix<float> turned = Matrix<float>::makeRotation(30.f, -45.f, 120.f);
    turned.translate(-1.5f, 0.f, 1e-3f);
    Matrix<float> mirror;
    mirror(0, 0) = -0.f;
    mirror(1, 1) = -3.f;
    mirror(2, 3) = -0.f;
    // Products of these entries are around 1e-60, far below the smallest float, so they become
    // zeros whose sign is all that is left of the factors. All sixteen entries are set, so the
    // last row is not that of an ordinary transform.
    Matrix<float> tiny;
    for (int i = 0; i < 16; ++i)
        tiny[i] = (i % 3 == 0 ? -1e-30f : 7e-31f) * static_cast<float>(i + 1);
    const Matrix<float> all[] = {Matrix<float>(), turned, mirror, tiny, Matrix<float>::makeRotation(0.f, 0.f, 90.f)};
    for (const Matrix<float>& a : all)
        for (const Matrix<float>& b : all) {
            Matrix<float> expected;
            Matrix<float>::multiply(expected, a, b);
            Matrix<float> product = a;
            product *= b;
            EXPECT_TRUE(sameBits(product, expected));
        }
    // Here both operands are the same object, so an entry written too early would spoil the ones
    // still to be computed.
    Matrix<float> self = turned, expected;
    Matrix<float>::multiply(expected, turned, turned);
    self *= self;
    EXPECT_TRUE(sameBits(self, expected));
}

TEST(MatrixRotation, ZeroAnglesGiveTheLibraryEntriesWithTheirSigns) {
    // The entries of R = Rz * Ry * Rx from the library's sin and cos of each angle.
    auto reference = [](float x, float y, float z) {
        // Read at run time, so that the compiler's own sin and cos do not stand in for the library's.
        const volatile float degree = 0.017453292f;
        const float d = degree;
        const float cx = std::cos(x * d), sx = std::sin(x * d), cy = std::cos(y * d), sy = std::sin(y * d);
        const float cz = std::cos(z * d), sz = std::sin(z * d);
        Matrix<float> r;
        // Three consecutive entries are the image of one axis, r[0] to r[2] being that of x. The
        // formulas fix the signs of zeros: with all angles +0, r[2] is -0 while r[4] is 0 - 0 =
        // +0.
        r[0] = cz * cy, r[1] = sz * cy, r[2] = -sy;
        r[4] = cz * sy * sx - sz * cx, r[5] = sz * sy * sx + cz * cx, r[6] = cy * sx;
        r[8] = cz * sy * cx + sz * sx, r[9] = sz * sy * cx - cz * sx, r[10] = cy * cx;
        return r;
    };
    // 1e-45f is not zero, but it underflows to zero once converted to radians, so a test of the
    // angle against zero does not catch it.
    const V3 cases[] = {{0.f, 0.f, 0.f},   {-0.f, 0.f, -0.f},  {-0.f, -90.f, 0.f},
                        {0.f, 37.5f, -0.f}, {1e-45f, 0.f, 180.f}, {-90.f, -0.f, 45.f}};
    for (const V3& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        EXPECT_TRUE(sameBits(Matrix<float>::makeRotation(c), reference(c.x, c.y, c.z)));
    }
}

// Different triples can describe one rotation, and the one with the most zero angles is wanted.
// For example (-180, 0, 180) and (0, 180, 0) both negate x and z and keep y.
TEST(MatrixRotation, NormalizeEulerAnglesPrefersZerosAndKeepsTheEarlierCandidateOnTies) {
    struct Case {
        V3 in, out;
    };
    const Case cases[] = {
        // Candidates two and three both have two zero angles: the second stays.
        {{-180, 0, 180}, {0, 180, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        // Only wrapped: no candidate has more zeros than the first.
        {{190, 0, 10}, {-170, 0, 10}},
        {{180, 180, 180}, {0, 0, 0}},
        {{-190, 10, 0}, {170, 10, 0}},
        // The last two candidates, x - 360 and z - 360 (wrapped once, 720 stays 360 in the
        // first); on their tie the earlier stays.
        {{720, 10, 20}, {0, 10, 20}},
        {{10, 20, 720}, {10, 20, 0}},
        {{720, 0, 720}, {0, 0, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.x);
        expectNear(util::normalizeEulerAngles(c.in), c.out, 1e-4f);
    }
    const util::Vector3<double> d = util::normalizeEulerAngles(util::Vector3<double>(-180, 0, 180));
    EXPECT_EQ(d, util::Vector3<double>(0, 180, 0));
}

// Sums the distances between the given axes and those rebuilt from the angles. It is near 0 for a
// true rotation, but a mirrored frame cannot be matched by any rotation and keeps a large error.
float axesError(const V3& angles, const V3& x, const V3& y, const V3& z) {
    const Matrix<float> r = Matrix<float>::makeRotation(angles);
    return (x - r.transformDirection({1, 0, 0})).length() + (y - r.transformDirection({0, 1, 0})).length() +
           (z - r.transformDirection({0, 0, 1})).length();
}

// At a pitch of 90 the matrix depends on x - z alone, so (30, 90, 10) and (20, 90, 0) are the same
// frame; at -90 it depends on x + z. The test therefore compares matrices and asks of the angles
// just that they stay within +-180.
TEST(MatrixRotation, AxesToEulerAnglesAtGimbalLock) {
    // Rotations with a pitch of +-90 degrees: only the frame is defined, and it is rebuilt.
    for (float a = -180.f; a <= 180.f; a += 15.f) {
        for (float c = -180.f; c <= 180.f; c += 15.f) {
            for (float b : {90.f, -90.f}) {
                const Matrix<float> r = Matrix<float>::makeRotation(a, b, c);
                const V3 angles = util::axesToEulerAngles(
                    r.transformDirection({1, 0, 0}), r.transformDirection({0, 1, 0}), r.transformDirection({0, 0, 1}));
                EXPECT_LT(rebuildError(angles, r), 5e-3f) << a << " " << b << " " << c;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_LE(angles[i], 180.f);
                    EXPECT_GE(angles[i], -180.f);
                }
            }
        }
    }
}

TEST(MatrixRotation, AxesToEulerAnglesOfExactFramesNearTheLockFollowTheirRebuildError) {
    // Orthonormal frames with z level (z.z = 0, where the rebuild is checked), right-handed and
    // mirrored, over all x.z: a right-handed one away from x.z = +-1 keeps its direct angles
    // without measuring them, and every other frame still goes by its measured rebuild error.
    const Matrix<float> turn = Matrix<float>::makeRotation(0.1f, 0.1f, 0.1f);
    int mirroredMeasuredBad = 0;
    for (float heading = -180.f; heading < 180.f; heading += 7.5f) {
        for (float tilt = -90.f; tilt <= 90.f; tilt += 7.5f) {
            const float h = heading * 0.017453292f, t = tilt * 0.017453292f;
            // z is a level unit vector and side is level and perpendicular to it. Tilting x from
            // side towards the vertical keeps it perpendicular to z and makes x.z = sin(t), which
            // runs from -1 to 1.
            const V3 z(std::cos(h), std::sin(h), 0.f);
            const V3 side(-std::sin(h), std::cos(h), 0.f);
            const V3 x = side * std::cos(t) + V3(0.f, 0.f, std::sin(t));
            for (const bool mirrored : {false, true}) {
                // Swapping the factors of the cross product reverses y, which turns the
                // right-handed frame into its mirror image.
                const V3 y = mirrored ? V3::cross(x, z) : V3::cross(z, x);
                bool nearLock = false;
                const V3 direct = util::axesToEulerAnglesUnchecked(x, y, z, nearLock);
                ASSERT_TRUE(nearLock);
                // The expected result is worked out by measuring the error for every frame, so a
                // path that skips the measurement must still reach the same choice.
                V3 expected = direct;
                if (axesError(direct, x, y, z) > 0.1f) {
                    mirroredMeasuredBad += mirrored ? 1 : 0;
                    bool ignored = false;
                    const V3 turned = util::axesToEulerAnglesUnchecked(
                        turn.transformDirection(x), turn.transformDirection(y), turn.transformDirection(z), ignored);
                    // On a tie the turned angles win. They are used as they are, without undoing
                    // the 0.1 degree turn, and their error is taken against the original axes.
                    if (!(axesError(direct, x, y, z) < axesError(turned, x, y, z)))
                        expected = turned;
                }
                EXPECT_EQ(util::axesToEulerAngles(x, y, z), util::normalizeEulerAngles(expected))
                    << heading << " " << tilt << " " << mirrored;
            }
        }
    }
    // Makes sure that some mirrored frames really went through the measured branch.
    EXPECT_GT(mirroredMeasuredBad, 0);
}

TEST(MatrixRotation, AxesToEulerAnglesRetriesOnTurnedAxesWhenTheDirectAnglesRebuildBadly) {
    // Frames near the lock with errors of their own: when the direct angles rebuild the axes with
    // a summed error above 0.1, the angles of the axes turned by 0.1 degrees about each axis win
    // unless the direct ones are strictly better.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    const Matrix<float> turn = Matrix<float>::makeRotation(0.1f, 0.1f, 0.1f);
    int retried = 0, kept = 0, plain = 0;
    // Runs until each of the three outcomes has been seen three times. If the cap is reached
    // first, the counts checked after the loop fail.
    for (int i = 0; i < 200000 && (retried < 3 || kept < 3 || plain < 3); ++i) {
        const Matrix<float> r =
            Matrix<float>::makeRotation(u(rng) * 180.f, u(rng) > 0.f ? 90.f : -90.f, u(rng) * 180.f);
        // Each component is off by up to 0.02 to 0.1, so the axes are no longer exactly unit
        // length or perpendicular and the summed error falls on both sides of 0.1.
        const float noise = 0.02f + 0.08f * std::fabs(u(rng));
        const V3 x = r.transformDirection({1, 0, 0}) + V3(u(rng), u(rng), u(rng)) * noise;
        const V3 y = r.transformDirection({0, 1, 0}) + V3(u(rng), u(rng), u(rng)) * noise;
        const V3 z = r.transformDirection({0, 0, 1}) + V3(u(rng), u(rng), u(rng)) * noise;
        bool nearLock = false;
        const V3 direct = util::axesToEulerAnglesUnchecked(x, y, z, nearLock);
        // The choice between direct and turned angles is tested just for frames reported as near
        // the lock.
        if (!nearLock)
            continue;
        const float e1 = axesError(direct, x, y, z);
        bool ignored = false;
        const V3 turned = util::axesToEulerAnglesUnchecked(turn.transformDirection(x), turn.transformDirection(y),
                                                           turn.transformDirection(z), ignored);
        const float e2 = axesError(turned, x, y, z);
        const V3 result = util::axesToEulerAngles(x, y, z);
        if (e1 <= 0.1f) {
            ++plain;
            expectNear(result, util::normalizeEulerAngles(direct), 1e-5f);
        } else if (e1 < e2) {
            ++kept;
            expectNear(result, util::normalizeEulerAngles(direct), 1e-5f);
        } else {
            ++retried;
            expectNear(result, util::normalizeEulerAngles(turned), 1e-5f);
        }
    }
    EXPECT_GE(retried, 3);
    EXPECT_GE(kept, 3);
    EXPECT_GE(plain, 3);
}

// The direct angles must keep the library's bits where the exact cases of atan2, sin and cos are
// taken without it: signed zeros, right angles, infinities and NaN among the axis entries.
TEST(MatrixRotation, DirectAnglesKeepTheLibraryBits) {
    auto reference = [](const V3& x, const V3& y, const V3& z) {
        const float a = std::atan2(y.z, z.z);
        const float b = std::atan2(-x.z, std::sqrt(x.x * x.x + x.y * x.y));
        const float sa = std::sin(a), ca = std::cos(a);
        // Undoes the x rotation before reading z. For a true rotation the two arguments reduce to
        // the sine and cosine of the z angle, without the cosine of the pitch as a factor, so they
        // do not vanish at +-90.
        const float c = std::atan2(sa * z.x - ca * y.x, ca * y.y - sa * z.y);
        return V3(a * 57.29578f, b * 57.29578f, c * 57.29578f);
    };
    auto bits = [](float v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, sizeof(u));
        return u;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The mix reaches the special cases: the squares of 1e-45f underflow to 0, and infinity times
    // 0 gives NaN.
    const float entries[] = {0.f, -0.f, 1.f, -1.f, 0.5f, -2.f, 1e-45f, -1e-45f, inf, -inf, nan};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(entries) - 1);
    for (int trial = 0; trial < 20000; ++trial) {
        V3 axes[3];
        for (V3& axis : axes)
            axis = {entries[pick(random)], entries[pick(random)], entries[pick(random)]};
        bool nearLock = false;
        const V3 got = util::axesToEulerAnglesUnchecked(axes[0], axes[1], axes[2], nearLock);
        const V3 want = reference(axes[0], axes[1], axes[2]);
        // NaN never equals itself, and its bits may differ between two computations, so two NaNs
        // count as a match whatever their bits. Anything else must agree to the bit.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(bits(got[i]) == bits(want[i]) || (std::isnan(got[i]) && std::isnan(want[i])))
                << "trial " << trial << " angle " << i << ": " << got[i] << " vs " << want[i];
    }
}

TEST(MatrixRotation, AxisAlignedFrames) {
    // The z column of a rotation about y, flattened onto the plane x = 0, is (0, 0, 1).
    const Matrix<float> aboutY = Matrix<float>::makeRotation(0.f, 30.f, 0.f);
    // The z column is about (0.5, 0, 0.866); dropping x and normalizing leaves (0, 0, 1). The
    // chosen axis itself must be exact, hence the tolerance of 0.
    util::AxisFrame f = util::makeAxisAlignedFrame(aboutY, 0);
    expectNear(f.x, {1, 0, 0}, 0.f);
    expectNear(f.z, {0, 0, 1}, 1e-6f);
    expectNear(f.y, {0, 1, 0}, 1e-6f);
    // A z column along x cannot be projected: the y column takes over.
    const Matrix<float> zAlongX = Matrix<float>::makeRotation(0.f, 90.f, 0.f);
    V3 projected;
    // At 90 degrees the z column is (1, 0, 0) up to rounding, so almost nothing is left after
    // removing x. The call reports this by returning false, and the short remainder is still
    // written to the output.
    EXPECT_FALSE(util::projectMatrixAxis(zAlongX, 2, 0, projected));
    EXPECT_LT(projected.length(), 8e-4f);
    f = util::makeAxisAlignedFrame(zAlongX, 0);
    EXPECT_NEAR(V3::dot(f.x, f.y), 0.f, 1e-6f);
    EXPECT_NEAR(f.z.length(), 1.f, 1e-5f);
    expectNear(V3::cross(f.x, f.y), f.z, 1e-6f);
    // The other two axes, from a rotation that is aligned with none of them: axis k is exactly the
    // unit vector, and the frame stays right-handed.
    for (int k = 1; k < 3; ++k) {
        f = util::makeAxisAlignedFrame(Matrix<float>::makeRotation(20.f, 30.f, 40.f), k);
        V3 unit;
        unit[k] = 1.f;
        expectNear(k == 1 ? f.y : f.z, unit, 0.f);
        expectNear(V3::cross(f.x, f.y), f.z, 1e-5f);
    }
}

TEST(MatrixRotation, DoubleNormalizeAndFaceRecord) {
    util::Vector3<double> v(3.0, 0.0, 4.0);
    double length = 0.0;
    EXPECT_TRUE(v.normalize(length));
    EXPECT_EQ(length, 5.0);
    EXPECT_EQ(v, util::Vector3<double>(0.6, 0.0, 0.8));
    // A vector too short to have a usable direction makes normalize return false and becomes (0,
    // 1, 0) instead of keeping its value.
    util::Vector3<double> tiny(1e-26, 0.0, 0.0);
    EXPECT_FALSE(tiny.normalize());
    EXPECT_EQ(tiny, util::Vector3<double>(0.0, 1.0, 0.0));

    // Sets 0 and 9 are filled and those between are left alone, so set 5 must read as empty after
    // the copy into the polygon.
    util::UVIndexSets uvs;
    uvs.edit(0) = {4, 5, 6};
    uvs.edit(9) = {1, 2, 3};
    const util::Mesh::Polygon p(util::Mesh::IndexList{7, 8, 9}, V3(0, 0, 1), uvs);
    EXPECT_EQ(p.vertexIndices, (util::Mesh::IndexList{7, 8, 9}));
    EXPECT_EQ(p.uvIndices[0], uvs[0]);
    EXPECT_EQ(p.uvIndices[9], uvs[9]);
    EXPECT_TRUE(p.uvIndices[5].empty());
    EXPECT_TRUE(p.normalIndices.empty());
    EXPECT_EQ(p.normal, V3(0, 0, 1));
    EXPECT_EQ(p.edgeNormals, 0);
}

// scipy's rotations (extrinsic x, y, z: Rz * Ry * Rx) check makeRotation and the angles that
// toEulerAngles and axesToEulerAngles read back, on random angles with pitches of +-90 among them.
TEST(MatrixRotation, AgreesWithScipy) {
    const char* python = "/usr/bin/python3";
    // The file test comes first, so the command that tries the import is not started when there is
    // no interpreter.
    if (!std::filesystem::exists(python) ||
        testsupport::runCommand(std::string(python) + " -c 'import scipy.spatial.transform' 2>/dev/null").exitCode != 0)
        MOX_SKIP_WITHOUT_CHECKER("python3-scipy not installed");
    testsupport::TempDir dir;
    const std::filesystem::path data = dir.path() / "rotations.txt";
    std::ofstream out(data);
    // Nine significant digits are enough to read a float back exactly, so printing adds no error
    // of its own.
    out.precision(9);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-180.f, 180.f);
    for (int i = 0; i < 400; ++i) {
        // Halving the second angle keeps the pitch within +-90. Every fourth case is then put on
        // the lock, with the sign alternating: i = 1 gets 90 and i = 5 gets -90.
        V3 in(angle(rng), angle(rng) / 2.f, angle(rng));
        if (i % 4 == 1)
            in.y = i % 8 == 1 ? 90.f : -90.f;
        const Matrix<float> r = Matrix<float>::makeRotation(in);
        const V3 euler = r.toEulerAngles();
        const V3 axes = util::axesToEulerAngles(r.transformDirection({1, 0, 0}), r.transformDirection({0, 1, 0}),
                                                r.transformDirection({0, 0, 1}));
        out << in.x << ' ' << in.y << ' ' << in.z;
        // One line holds 18 numbers: the three input angles, nine matrix entries with the first
        // index changing slowest, then the angles from toEulerAngles and from axesToEulerAngles.
        // The script depends on this order.
        for (int k = 0; k < 9; ++k)
            out << ' ' << r(k / 3, k % 3);
        out << ' ' << euler.x << ' ' << euler.y << ' ' << euler.z << ' ' << axes.x << ' ' << axes.y << ' ' << axes.z
            << '\n';
    }
    // Closing flushes the data, which must be on disk before the script opens the file.
    out.close();
    const std::filesystem::path script = std::filesystem::path(MOX_TEST_SOURCE_DIR) / "check_rotations.py";
    const testsupport::CommandResult result =
        testsupport::runCommand(std::string(python) + " " + testsupport::shellQuote(script.string()) + " " +
                                testsupport::shellQuote(data.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The exit code alone would not show that all 400 lines were read, so the reported count is
    // checked too.
    EXPECT_NE(result.output.find("checked 400"), std::string::npos) << result.output;
}

} // namespace
