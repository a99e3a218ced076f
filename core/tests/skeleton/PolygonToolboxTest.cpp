// The toolbox over packed float triples: the largest inward offset ring and the skeleton faces.
#include "util/cgal/SkeletonOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::vector<float> offsetOf(float distance, const std::vector<float>& triples) {
    std::vector<float> out{42.f};
    cgal::computeOffsetPolygons(distance, triples.data(), triples.size() / 3, out);
    return out;
}

std::vector<float> skeletonOf(const std::vector<float>& triples) {
    std::vector<float> out{42.f};
    cgal::computeSkeletonEdges(triples.data(), triples.size() / 3, out);
    return out;
}

TEST(PolygonToolbox, OffsetOfASquareIsTheInnerSquare) {
    const std::vector<float> square = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
    const auto out = offsetOf(1, square);
    ASSERT_EQ(out.size(), 12u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(out[3 * k] == 1.f || out[3 * k] == 9.f) << k;
        EXPECT_EQ(out[3 * k + 1], 0.f);
        EXPECT_TRUE(out[3 * k + 2] == 1.f || out[3 * k + 2] == 9.f) << k;
    }
    // The ring still turns counter-clockwise in (x, z).
    double area = 0;
    for (std::size_t k = 0; k < 4; ++k)
        area += out[3 * k] * out[3 * ((k + 1) % 4) + 2] - out[3 * ((k + 1) % 4)] * out[3 * k + 2];
    EXPECT_NEAR(area, 2 * 64.0, 1e-4);
}

TEST(PolygonToolbox, HeightIsTheMeanOfTheInputHeights) {
    const std::vector<float> square = {0, 2, 0, 10, 4, 0, 10, 2, 10, 0, 4, 10};
    const auto out = offsetOf(1, square);
    ASSERT_EQ(out.size(), 12u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(out[3 * k + 1], 3.f);
    const auto faces = skeletonOf({0, 2, 0, 0, 4, 10, 10, 2, 10, 10, 4, 0});
    ASSERT_FALSE(faces.empty());
    for (std::size_t k = 0; k < faces.size();) {
        if (std::isinf(faces[k])) {
            ++k;
            continue;
        }
        EXPECT_EQ(faces[k + 1], 3.f) << k;
        k += 3;
    }
}

TEST(PolygonToolbox, UnusableInputGivesAnEmptyList) {
    const std::vector<float> rectangle = {0, 0, 0, 10, 0, 0, 10, 0, 4, 0, 0, 4};
    const std::vector<float> crossing = {0, 0, 0, 10, 0, 10, 10, 0, 0, 0, 0, 10};
    const std::vector<float> repeated = {0, 0, 0, 10, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
    EXPECT_TRUE(offsetOf(2.5f, rectangle).empty());
    EXPECT_TRUE(offsetOf(1, crossing).empty());
    EXPECT_TRUE(skeletonOf(crossing).empty());
    EXPECT_TRUE(offsetOf(1, repeated).empty());
    EXPECT_TRUE(skeletonOf(repeated).empty());
    // Fewer than three points: nothing, and no 0 / 0 mean height handed on.
    for (const std::size_t points : {0u, 1u, 2u}) {
        const std::vector<float> few(rectangle.begin(), rectangle.begin() + 3 * points);
        EXPECT_TRUE(offsetOf(1, few).empty()) << points;
        EXPECT_TRUE(skeletonOf(few).empty()) << points;
    }
}

TEST(PolygonToolbox, SkeletonOfASquareIsFourTrianglesFromTheClosingEdgeOn) {
    // Clockwise in (x, z): the skeleton takes it reversed.
    const std::vector<float> square = {0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0};
    const auto out = skeletonOf(square);
    ASSERT_EQ(out.size(), 40u);
    for (std::size_t f = 0; f < 4; ++f)
        EXPECT_EQ(out[10 * f + 9], std::numeric_limits<float>::infinity()) << f;
    // Face 0 belongs to the closing edge from (10, 0) back to (0, 0): its second point first,
    // then the centre, then its first point.
    EXPECT_EQ(out[0], 0.f);
    EXPECT_EQ(out[2], 0.f);
    EXPECT_NEAR(out[3], 5.f, 1e-5f);
    EXPECT_NEAR(out[5], 5.f, 1e-5f);
    EXPECT_EQ(out[6], 10.f);
    EXPECT_EQ(out[8], 0.f);
}

} // namespace
