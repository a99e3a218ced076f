// A leaf's transformation, its origin rotation kept from leaf to leaf and an identity rotation
// applied without its products: the bits of the rotation multiplied by the object transformation.
#include "core/moxx/encodeprep/EncodePreparatorImpl.h"
#include "shape/Shape.h"
#include "util/math/RotationMatrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST(LeafTransformation, IsTheOriginRotationTimesTheObjectTransformationBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        double angles[3];
        util::Vector3<float> size;
        util::Vector3<float> translation;
    };
    const Case cases[] = {
        {"unrotated", {0.0, 0.0, 0.0}, {2.f, 3.f, 4.f}, {1.f, -2.f, 3.f}},
        {"negative zero angles", {-0.0, 0.0, -0.0}, {2.f, 3.f, 4.f}, {1.f, -2.f, 3.f}},
        {"mirrored", {0.0, 0.0, 0.0}, {-2.f, 3.f, -4.f}, {-0.f, 0.f, -1.f}},
        {"rotated", {10.0, 45.0, -30.0}, {-2.f, 3.f, 4.f}, {1.f, -2.f, 3.f}},
        {"a NaN size", {0.0, 0.0, 0.0}, {nan, 1.f, 1.f}, {0.f, 0.f, 0.f}},
        {"an infinite translation", {0.0, 0.0, 0.0}, {1.f, 1.f, 1.f}, {inf, 0.f, 0.f}},
    };
    ObjectTransformations transformations;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shape shape;
        shape.scopeSize = c.size;
        shape.scopeTranslation = c.translation;
        shape.pivotPosition = {0.5f, 0.f, -0.f};
        util::Matrix<double> rotation, expected, got;
        util::createRotationMatrix(rotation, c.angles[0], c.angles[1], c.angles[2]);
        util::Matrix<double>::multiply(expected, rotation, getObjectTransformation(shape));
        // The second round takes the rotation the first one made.
        for (int round = 0; round < 2; ++round) {
            transformations.leafTransformation(got, c.angles[0], c.angles[1], c.angles[2], shape);
            EXPECT_EQ(std::memcmp(got.m, expected.m, sizeof got.m), 0) << "round " << round;
        }
    }
}
