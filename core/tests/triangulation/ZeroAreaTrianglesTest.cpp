// The zero-area test decides by a triangle's height over its longest side against the face's
// tolerance: clear cases, and random triangles at the tie, where its shortcut must decide as the
// lengths do.
#include "util/mesh/ZeroAreaTriangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace {

using util::Vector3;
using util::ZeroAreaTest;

struct Face {
    ZeroAreaTest test;
    double tolerance = 0.0; // as the face's corners give it
};

Face faceOf(const std::vector<Vector3<float>>& corners) {
    Face face;
    face.test.reset();
    Vector3<double> low(corners[0].x, corners[0].y, corners[0].z), high = low;
    double largest = 0.0;
    for (const Vector3<float>& corner : corners) {
        face.test.add(corner);
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], double(corner[k]));
            high[k] = std::max(high[k], double(corner[k]));
            largest = std::max(largest, std::abs(double(corner[k])));
        }
    }
    face.tolerance = std::max(util::ZERO_AREA_HEIGHT_OF_FACE_SIZE * (high - low).length(),
                              util::ZERO_AREA_HEIGHT_FLOAT_EPSILONS * double(FLT_EPSILON) * largest);
    return face;
}

// Twice the area against the tolerance times the longest side, by their lengths.
bool byLengths(double tolerance, const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c) {
    const Vector3<double> ab(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    const Vector3<double> ac(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    const Vector3<double> bc = ac - ab;
    const double twiceArea = Vector3<double>::cross(ab, ac).length();
    return twiceArea <= tolerance * std::max({ab.length(), ac.length(), bc.length()});
}

TEST(ZeroAreaTriangles, TellsLinesFromTriangles) {
    const Face square = faceOf({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
    struct Case {
        Vector3<float> a, b, c;
        bool zero;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, false},   // half the face
        {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, true},      // on one line
        {{0, 0, 0}, {5, 0, 5e-5f}, {10, 0, 0}, true},  // 0.05 mm off the line of a 14 m face
        {{0, 0, 0}, {5, 0, 1e-3f}, {10, 0, 0}, false}, // 1 mm off
        {{3, 0, 3}, {3, 0, 3}, {3, 0, 3}, true},       // one point
        {{3, 0, 3}, {3, 0, 3}, {7, 0, 3}, true},       // two coincident corners
    };
    for (const Case& c : cases)
        EXPECT_EQ(square.test.isZeroArea(c.a, c.b, c.c), c.zero) << c.b.z;

    // Far from the origin the float spacing sets the tolerance: 10 mm off is on the line at 100 km.
    const Face far = faceOf({{1e5f, 0, 1e5f}, {1e5f + 10, 0, 1e5f}, {1e5f + 10, 0, 1e5f + 10}});
    EXPECT_TRUE(far.test.isZeroArea({1e5f, 0, 1e5f}, {1e5f + 5, 0, 1e5f + 0.01f}, {1e5f + 10, 0, 1e5f}));
    EXPECT_FALSE(far.test.isZeroArea({1e5f, 0, 1e5f}, {1e5f + 10, 0, 1e5f}, {1e5f + 10, 0, 1e5f + 10}));

    // A face's corners added after a question change its tolerance for the next.
    Face growing = faceOf({{0, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(growing.test.isZeroArea({0, 0, 0}, {0.5f, 0, 1e-4f}, {1, 0, 0}));
    growing.test.add({100, 0, 100});
    EXPECT_TRUE(growing.test.isZeroArea({0, 0, 0}, {0.5f, 0, 1e-4f}, {1, 0, 0}));
}

TEST(ZeroAreaTriangles, DecidesAsTheLengthsAtTheTie) {
    // Third corners at the tolerance's height over the line of the first two, give or take a few
    // units in the last place, on faces of many sizes and distances from the origin.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), near(0.999999, 1.000001);
    std::uniform_int_distribution<int> power(-5, 5);
    int zero = 0, kept = 0;
    for (int round = 0; round < 20000; ++round) {
        const double size = std::pow(10.0, power(random));
        const double origin = round % 3 == 0 ? 0.0 : std::pow(10.0, power(random) + 2);
        const auto at = [&](double x, double z) {
            return Vector3<float>(float(origin + x * size), float(origin * 0.5), float(origin + z * size));
        };
        const Vector3<float> a = at(unit(random), unit(random)), b = at(unit(random), unit(random));
        const Face face = faceOf({a, b, at(1.0, 1.0), at(-1.0, -1.0)});
        const double dx = double(b.x) - a.x, dz = double(b.z) - a.z, length = std::hypot(dx, dz);
        if (!(length > 0.0))
            continue;
        const double h = face.tolerance * near(random);
        const Vector3<float> c(float(0.5 * (double(a.x) + b.x) - dz / length * h), a.y,
                               float(0.5 * (double(a.z) + b.z) + dx / length * h));
        for (const auto& [p, q, r] : {std::tuple{a, b, c}, std::tuple{c, a, b}, std::tuple{b, c, a}}) {
            const bool decided = face.test.isZeroArea(p, q, r);
            ASSERT_EQ(decided, byLengths(face.tolerance, p, q, r)) << round;
            ++(decided ? zero : kept);
        }
    }
    // Both sides of the tie were met.
    EXPECT_GT(zero, 1000);
    EXPECT_GT(kept, 1000);
}

} // namespace
