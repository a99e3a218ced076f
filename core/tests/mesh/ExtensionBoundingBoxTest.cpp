/*
 * Pins down how a bounding box grows from nothing, moves and copies, and how a 4x4 matrix moves a
 * flat list of coordinates. Boxes start in an inverted empty state, grow through add and return to
 * the unmodified state with reset. The matrix test passes one list through two calls, so the
 * second result builds on the first.
 */
#include "moxx/BoundingBox.h"
#include "moxx/MeshUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using Doubles = std::vector<double>;

TEST(ExtensionBoundingBox, EmptyGrowAndReset) {
    moxx::BoundingBox box;
    EXPECT_FALSE(box.isModified());
    EXPECT_EQ(box.getMin(), Doubles(3, DBL_MAX));
    Doubles size;
    // An empty box is inverted, so max minus min overflows to minus infinity on each axis, and the
    // diameter is infinite rather than zero.
    box.getSize(size);
    EXPECT_EQ(size, Doubles(3, -std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(std::isinf(box.getDiameter()));

    box.add(1.0, 2.0, 3.0);
    EXPECT_TRUE(box.isModified());
    EXPECT_EQ(box.getMin(), (Doubles{1, 2, 3}));
    EXPECT_EQ(box.getMax(), (Doubles{1, 2, 3}));
    box.getSize(size);
    EXPECT_EQ(size, (Doubles{0, 0, 0}));
    EXPECT_EQ(box.getDiameter(), 0.0);

    box.add(moxx::BoundingBox());
    EXPECT_EQ(box.getMinMax(), (Doubles{1, 2, 3, 1, 2, 3}));
    box.reset();
    EXPECT_FALSE(box.isModified());
}

TEST(ExtensionBoundingBox, CentresTranslationAndNaN) {
    moxx::BoundingBox box(Doubles{0, 0, 0}, Doubles{2, 4, 6});
    EXPECT_EQ(box.getCenter(), (Doubles{1, 2, 3}));
    // The bottom centre takes the minimum y, 0 here, so y is the up axis.
    EXPECT_EQ(box.getCenterBottom(), (Doubles{1, 0, 3}));
    EXPECT_EQ(box.getMinMax(), (Doubles{0, 0, 0, 2, 4, 6}));
    box.translate({1, 1, 1});
    EXPECT_EQ(box.getMinMax(), (Doubles{1, 1, 1, 3, 5, 7}));

    // A NaN value leaves the box; a NaN entry is replaced.
    const double nan = std::nan("");
    // Each axis is handled separately: x stays 1 to 3, y lowers its minimum to 0, z raises its
    // maximum from 7 to 10.
    box.add(nan, 0.0, 10.0);
    EXPECT_EQ(box.getMinMax(), (Doubles{1, 0, 1, 3, 5, 10}));
    const double lo[3] = {nan, 0, 0}, hi[3] = {1, 1, 1};
    moxx::BoundingBox withNaN(lo, hi);
    EXPECT_TRUE(withNaN.isModified());
    // Comparisons with NaN are false, so a NaN minimum kept as it is could block later points.
    withNaN.add(-1.0, 0.0, 0.0);
    EXPECT_EQ(withNaN.getMin()[0], -1.0);

    moxx::BoundingBox copy(box);
    copy.add(100.0, 100.0, 100.0);
    EXPECT_EQ(box.getMax()[0], 3.0);
    copy = box;
    EXPECT_EQ(copy.getMax()[0], 3.0);
}

TEST(ExtensionMeshUtils, TransformCoords) {
    Doubles identity(16, 0.0);
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0;
    Doubles coords{1, 2, 3, -4, 5, 6};
    moxx::MeshUtils::transformCoords(coords, identity);
    EXPECT_EQ(coords, (Doubles{1, 2, 3, -4, 5, 6}));

    Doubles moved = identity;
    // Elements 12 to 14 hold the translation (column-major order), so (1, 2, 3) goes to (2, 4, 6).
    moved[12] = 1;
    moved[13] = 2;
    moved[14] = 3;
    moved[3] = 9; // the fourth row plays no part
    moxx::MeshUtils::transformCoords(coords, moved);
    EXPECT_EQ(coords, (Doubles{2, 4, 6, -3, 7, 9}));

    Doubles empty;
    moxx::MeshUtils::transformCoords(empty, moved);
    EXPECT_TRUE(empty.empty());
    // An incomplete last triple is left alone; a short matrix is refused.
    Doubles partial{1, 1, 1, 5};
    moxx::MeshUtils::transformCoords(partial, moved);
    EXPECT_EQ(partial, (Doubles{2, 3, 4, 5}));
    EXPECT_THROW(moxx::MeshUtils::transformCoords(partial, Doubles(15, 0.0)), std::invalid_argument);
}

} // namespace
