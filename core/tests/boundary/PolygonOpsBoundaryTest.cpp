// The exported polygon operations as a host calls them: from the shipped library, without
// mox::init, every result handed back to the library.
#include "mox/PolygonOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

namespace ops = VoraZozadez::PolygonOps;

// Hands the result back to the library on every path of the test.
struct Released {
    void operator()(const std::vector<float>* v) const { ops::deleteVector(v); }
};
using Result = std::unique_ptr<const std::vector<float>, Released>;

Result convexified(std::vector<float> points) {
    return Result(ops::convexify(points.data(), points.size() / 2));
}

TEST(PolygonOpsBoundary, ConvexifyKeepsTheLargestPieceInTheInputsOrientation) {
    struct Case {
        const char* name;
        std::vector<float> ring;
        std::vector<float> piece; // null expected when empty
    };
    const std::vector<Case> cases{
        {"the L counter-clockwise", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}, {0, 0, 2, 0, 2, 1, 0, 1}},
        // Decomposed as its mirror image, where the cut runs along the reflex corner's other edge.
        {"the L clockwise", {0, 2, 1, 2, 1, 1, 2, 1, 2, 0, 0, 0}, {0, 2, 1, 2, 1, 0, 0, 0}},
        {"a convex ring", {0, 0, 3, 0, 4, 2, 1, 3}, {0, 0, 3, 0, 4, 2, 1, 3}},
        {"a convex ring clockwise", {1, 3, 4, 2, 3, 0, 0, 0}, {1, 3, 4, 2, 3, 0, 0, 0}},
        {"two points", {0, 0, 1, 0}, {}},
        {"no points", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result out = convexified(c.ring);
        if (c.piece.empty()) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(*out, c.piece);
    }
}

TEST(PolygonOpsBoundary, OffsetGivesTheInnerRingOrAnEmptyVector) {
    // (x, y, z) corners of a 10 x 4 rectangle in the x-z plane at heights averaging 2.
    const std::vector<float> rectangle{0, 1, 0, 10, 3, 0, 10, 1, 4, 0, 3, 4};
    const Result inner(ops::computeOffset(1.f, rectangle.data(), 4));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->size(), 12u);
    for (std::size_t k = 0; k < 4; ++k) {
        const float* p = inner->data() + 3 * k;
        EXPECT_TRUE(p[0] == 1.f || p[0] == 9.f) << k;
        EXPECT_EQ(p[1], 2.f);
        EXPECT_TRUE(p[2] == 1.f || p[2] == 3.f) << k;
    }
    const std::vector<float> bowtie{0, 0, 0, 10, 0, 10, 10, 0, 0, 0, 0, 10};
    struct Case {
        const char* name;
        float distance;
        const std::vector<float>& ring;
        std::uint64_t count;
    };
    for (const Case& c : {Case{"beyond the inradius", 2.5f, rectangle, 4}, Case{"self-intersecting", 1.f, bowtie, 4},
                          Case{"two points", 1.f, rectangle, 2}, Case{"no points", 1.f, rectangle, 0}}) {
        SCOPED_TRACE(c.name);
        const Result out(ops::computeOffset(c.distance, c.ring.data(), c.count));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(out->empty());
    }
}

TEST(PolygonOpsBoundary, SkeletonOfASquareIsFourTriangles) {
    const std::vector<float> square{0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0};
    const Result out(ops::computeSkeleton(square.data(), 4));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->size(), 40u);
    for (std::size_t f = 0; f < 4; ++f) {
        EXPECT_EQ((*out)[10 * f + 9], std::numeric_limits<float>::infinity()) << f;
        // Each face is one edge of the square closed by the centre.
        int atCentre = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const float* p = out->data() + 10 * f + 3 * k;
            atCentre += std::fabs(p[0] - 5.f) < 1e-5f && std::fabs(p[2] - 5.f) < 1e-5f;
        }
        EXPECT_EQ(atCentre, 1) << f;
    }
    struct Case {
        const char* name;
        const std::vector<float>& ring;
        std::uint64_t count;
    };
    const std::vector<float> bowtie{0, 0, 0, 10, 0, 10, 10, 0, 0, 0, 0, 10};
    for (const Case& c :
         {Case{"self-intersecting", bowtie, 4}, Case{"two points", square, 2}, Case{"none", square, 0}}) {
        SCOPED_TRACE(c.name);
        const Result empty(ops::computeSkeleton(c.ring.data(), c.count));
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(empty->empty());
    }
    ops::deleteVector(nullptr);
}

} // namespace
