#include "MeshFixtures.h"
#include "util/MimeTypes.h"
#include "util/VectorStream.h"
#include "util/materials/RectanglePacking.h"
#include "util/mesh/SelectionBits.h"
#include "util/meshops/SteepestFace.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace {

using namespace meshfix;

TEST(MeshHelpers, SelectionBits) {
    util::VertexSelection none;
    EXPECT_EQ(util::findNextSetBit(none, -1), -1);
    EXPECT_EQ(util::countSetBits(none), 0u);

    util::VertexSelection s(70);
    s.set(3);
    s.set(40);
    s.set(69);
    struct Case {
        std::int64_t from, next;
    } cases[] = {{-1, 3}, {0, 3}, {2, 3}, {3, 40}, {39, 40}, {40, 69}, {68, 69}, {69, -1}, {100, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(util::findNextSetBit(s, c.from), c.next) << c.from;
    EXPECT_EQ(util::countSetBits(s), 3u);
    s.set();
    EXPECT_EQ(util::countSetBits(s), 70u);
    // With the last bit as the start there is nothing after it, even when set.
    util::VertexSelection one(1);
    one.set(0);
    EXPECT_EQ(util::findNextSetBit(one, 0), -1);
    EXPECT_EQ(util::findNextSetBit(one, -1), 0);
}

TEST(MeshHelpers, VectorText) {
    std::ostringstream out;
    out << V3(1, 0.5f, -2);
    EXPECT_EQ(out.str(), "(1, 0.5, -2)");
    std::ostringstream fixed;
    fixed << std::fixed << std::setprecision(2) << V3(1, 0.5f, -2);
    EXPECT_EQ(fixed.str(), "(1.00, 0.50, -2.00)");
}

TEST(MeshHelpers, SteepestFace) {
    double angle = -1;
    util::Vector3<double> direction(9, 9, 9);
    const Mesh cube = box();
    util::getSteepestFaceDirection(Matrix<float>(), cube.faces, angle, direction);
    EXPECT_DOUBLE_EQ(angle, 90.0);
    // The first wall (face 2, facing +z) wins over the later, equally steep ones.
    EXPECT_NEAR(direction.z, 1.0, 1e-12);
    EXPECT_NEAR(direction.x, 0.0, 1e-12);

    // A face tilted 30 degrees about x: slope 30, in the direction its normal leans (+z).
    const Mesh tilted = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
    util::getSteepestFaceDirection(rotation(0, 30), tilted.faces, angle, direction);
    EXPECT_NEAR(angle, 30.0, 1e-4);
    EXPECT_NEAR(direction.z, 1.0, 1e-6);
    // Looking down instead of up gives the same slope, leaning the other way.
    Mesh down = tilted;
    down.faces[0].normal = -down.faces[0].normal;
    util::getSteepestFaceDirection(rotation(0, 30), down.faces, angle, direction);
    EXPECT_NEAR(angle, 30.0, 1e-4);
    EXPECT_NEAR(direction.z, -1.0, 1e-6);

    // Level faces only, up or down: exactly 0 and no direction.
    Mesh level = tilted;
    level.faces.push_back(down.faces[0]);
    util::getSteepestFaceDirection(Matrix<float>(), level.faces, angle, direction);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(direction, util::Vector3<double>(0, 0, 0));
}

TEST(MeshHelpers, ImageFileExtensions) {
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"image/png", ".png"},        {L"image/jpeg", ".jpg"},           {L"image/tiff", ".tif"},
        {L"image/vnd-ms.dds", ".dds"}, {L"image/jpg", ".unknown"},        {L"IMAGE/PNG", ".unknown"},
        {L"image/png ", ".unknown"},   {L"image/vnd.ms-dds", ".unknown"}, {L"", ".unknown"},
    };
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(util::mimeTypeToFileExtension(type), extension);
}

TEST(MeshHelpers, RectanglePackingOrder) {
    using R = util::PackingRectangle;
    std::vector<R> rects{{0, 4, 4, 3}, {1, 8, 2, 3}, {2, 2, 8, 4}, {3, 16, 16, 1}, {4, 1, 1, 4}, {5, 4, 4, 4}};
    std::stable_sort(rects.begin(), rects.end(), util::compareRectanglesForPacking);
    std::vector<std::uint32_t> order;
    for (const R& r : rects)
        order.push_back(r.index);
    // Area 256, then area 16: taller first (2 x 8), then 4 x 4 (twice, stable), then 8 x 2.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 2, 0, 5, 1, 4}));
    // Areas are compared in 64 bits: 65536 x 65536 does not wrap to 0.
    EXPECT_TRUE(util::compareRectanglesForPacking({1, 65536, 65536, 1}, {0, 1, 1, 1}));
    EXPECT_FALSE(util::compareRectanglesForPacking({0, 1, 1, 1}, {1, 65536, 65536, 1}));
}

} // namespace
