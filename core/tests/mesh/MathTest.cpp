/*
 * Checks the vector, matrix and plane arithmetic that mesh code builds on, including its
 * degenerate cases. Vectors too short to normalize become (0, 1, 0), and planes inherit that
 * fallback. Cofactors are tested twice, once against the inverse within a tolerance and once bit
 * for bit against a written-out expansion. Matrices use column vectors and column-major storage.
 */
#include "MeshTestSupport.h"

#include "util/math/Matrix.h"
#include "util/math/Vector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

using namespace meshtest;

TEST(MeshMath, NormalizeFallsBackBelowTheThreshold) {
    V3 zero(0.f, 0.f, 0.f);
    float length = -1.f;
    EXPECT_FALSE(zero.normalize(length));
    EXPECT_EQ(zero, V3(0.f, 1.f, 0.f));
    EXPECT_EQ(length, 0.f);

    V3 tiny(1e-26f, 0.f, 0.f);
    EXPECT_FALSE(tiny.normalize());
    V3 v(3.f, 0.f, 4.f);
    EXPECT_TRUE(v.normalize(length));
    EXPECT_EQ(length, 5.f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);

    // In float the square of 1e-26 underflows to zero, but in double 1e-52 is representable, so
    // this case needs a real threshold.
    util::Vector3<double> d(0.0, 0.0, 1e-26);
    EXPECT_FALSE(d.normalize());
    EXPECT_EQ(d.y, 1.0);
}

TEST(MeshMath, AngleOfUnitVectors) {
    const V3 x(1.f, 0.f, 0.f), y(0.f, 1.f, 0.f);
    EXPECT_FLOAT_EQ(V3::angle(x, -x), 3.14159265f);
    EXPECT_EQ(V3::angle(x, x), 0.f);
    EXPECT_FLOAT_EQ(V3::angle(x, y), 1.57079633f);
}

TEST(MeshMath, CofactorMatrixIsDeterminantTimesInverseTranspose) {
    Matrix<float> m = rotation(0.3f, -1.1f, 2.0f);
    // The output is also an input here, so multiply must not overwrite elements it still has to
    // read.
    Matrix<float>::multiply(m, m, scale(2.f, -3.f, 0.5f));
    m.translate(1.f, 2.f, 3.f);
    const Matrix<float> k = m.cofactorMatrix();
    Matrix<float> inverse;
    m.invert(inverse);
    const float det = m.determinant();
    // Rotation and translation have determinant 1, which leaves 2 * -3 * 0.5 = -3.
    EXPECT_NEAR(det, -3.f, 1e-5f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(k(r, c), det * inverse(c, r), 1e-5f) << r << "," << c;

    Matrix<float> product;
    Matrix<float>::multiply(product, m, inverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], i % 5 == 0 ? 1.f : 0.f, 1e-5f);
}

// Output files are compared byte for byte across versions: every cofactor must keep the exact
// rounding of the first-row expansion of its minor, for general (not only affine) matrices.
TEST(MeshMath, CofactorsKeepTheRoundingOfTheMinorExpansion) {
    // The fixed seed repeats the same matrices on each run, so a failing trial can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-100.f, 100.f);
    for (int trial = 0; trial < 200; ++trial) {
        Matrix<float> m;
        for (float& v : m.m)
            v = value(random);
        const Matrix<float> k = m.cofactorMatrix();
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                // The rows and columns left after striking out one of each, in ascending order:
                // row 1 leaves 0, 2, 3.
                int rows[3], cols[3];
                for (int i = 0, r = 0, c = 0; i < 4; ++i) {
                    if (i != row)
                        rows[r++] = i;
                    if (i != col)
                        cols[c++] = i;
                }
                auto e = [&](int r, int c) { return m(rows[r], cols[c]); };
                // Keep this order of operations: an algebraically equal regrouping can round
                // differently in the last bit.
                const float minor = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                                    e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                                    e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
                const float expected = (row + col) % 2 == 0 ? minor : -minor;
                // Comparing bits also tells 0 from -0, which == treats as equal.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(k(row, col)), std::bit_cast<std::uint32_t>(expected))
                    << trial << ": " << row << "," << col;
            }
    }
}

TEST(MeshMath, SingularMatricesCannotBeInverted) {
    Matrix<float> out = translation(7.f, 7.f, 7.f);
    const Matrix<float> before = out;
    float zeros[16] = {};
    EXPECT_THROW(Matrix<float>(zeros).invert(out), Matrix<float>::SingularMatrixException);
    try {
        // 1e-27 is still a nonzero float, so a test for exactly zero would miss it.
        scale(1e-9f, 1e-9f, 1e-9f).invert(out);
        FAIL() << "determinant 1e-27 must count as singular";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Matrix is singular, operation not possible.");
    }
    // A failed inversion must leave the output matrix untouched.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], before[i]);
}

TEST(MeshMath, TranslateAndTransformPoint) {
    Matrix<float> m = scale(2.f, 1.f, 1.f);
    m.translate(1.f, 2.f, 3.f); // m = scale * translate
    // The translation acts first: the origin moves to (1, 2, 3), then x is doubled.
    EXPECT_EQ(m.transformPoint(V3(0.f, 0.f, 0.f)), V3(2.f, 2.f, 3.f));
    EXPECT_EQ(m[12], 2.f);
    // The fourth row is ignored: no division.
    Matrix<float> p;
    p(3, 0) = 5.f;
    // For this point the fourth row gives 5 * 1 + 2 = 7, so a division would show.
    p(3, 3) = 2.f;
    EXPECT_EQ(p.transformPoint(V3(1.f, 2.f, 3.f)), V3(1.f, 2.f, 3.f));
}

TEST(MeshMath, TransformPlane) {
    // Points satisfy normal * p + d = 0, so this is y = 2; moved up by 3 it is y = 5, with d = -5.
    util::Plane y2{V3(0.f, 1.f, 0.f), -2.f};
    util::Plane moved = util::transformPlane(translation(0.f, 3.f, 0.f), y2);
    EXPECT_EQ(moved.normal, V3(0.f, 1.f, 0.f));
    EXPECT_FLOAT_EQ(moved.d, -5.f);

    // A flattening matrix gives a vanishing normal: (0, 1, 0).
    util::Plane x1{V3(1.f, 0.f, 0.f), -1.f};
    // The cofactors of this scale are 0, 0 and 1 on the diagonal, which wipes out an x normal.
    EXPECT_EQ(util::transformPlane(scale(1.f, 1.f, 0.f), x1).normal, V3(0.f, 1.f, 0.f));
}

} // namespace
