#include "resources/BuiltinAssetsImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using BuiltinAssets::IMAGE_SIZE;

namespace {

struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};

// x is the column, y the stored row (0 is the bottom row, v = 0).
RGB at(const std::uint8_t* block, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = block + (std::size_t(y) * IMAGE_SIZE + x) * 3;
    return {p[0], p[1], p[2]};
}

bool dark(const RGB& c) {
    return c.r < 64 && c.g < 64 && c.b < 64;
}

// Dark pixels in the rectangle [x0, x1) x [y0, y1).
int darkCount(const std::uint8_t* block, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    int n = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            n += dark(at(block, x, y)) ? 1 : 0;
    return n;
}

constexpr RGB RED{255, 0, 0};
constexpr RGB GREEN{0, 255, 0};
constexpr RGB CYAN{0, 255, 255};
constexpr RGB VIOLET{143, 0, 255};
constexpr RGB WHITE{255, 255, 255};
constexpr RGB BLACK{0, 0, 0};

} // namespace

TEST(BuiltinImages, ColouredBorderQuarters) {
    for (const std::uint8_t* block : {BuiltinAssets::unknownTexturePixels(), BuiltinAssets::uvTestPixels()}) {
        // Quarter by quarter: lower left, lower right, upper right, upper left (rows bottom-up).
        const std::array<std::pair<std::array<std::uint32_t, 4>, RGB>, 4> quarters = {{
            {{0, 0, 3, 100}, RED},
            {{255, 0, 200, 3}, GREEN},
            {{255, 255, 252, 200}, CYAN},
            {{0, 255, 100, 252}, VIOLET},
        }};
        for (const auto& [points, colour] : quarters) {
            EXPECT_EQ(at(block, points[0], points[1]), colour);
            EXPECT_EQ(at(block, points[2], points[3]), colour);
        }
        EXPECT_EQ(at(block, 30, 60), WHITE);
    }
}

TEST(BuiltinImages, UnknownAssetHasABlackBorderAndTheSameFirstLine) {
    const std::uint8_t* asset = BuiltinAssets::unknownAssetPixels();
    const std::uint8_t* texture = BuiltinAssets::unknownTexturePixels();
    for (std::uint32_t i = 0; i < IMAGE_SIZE; i += 15) {
        EXPECT_EQ(at(asset, i, 0), BLACK);
        EXPECT_EQ(at(asset, 0, i), BLACK);
        EXPECT_EQ(at(asset, i, IMAGE_SIZE - 1), BLACK);
        EXPECT_EQ(at(asset, IMAGE_SIZE - 1, i), BLACK);
    }
    EXPECT_EQ(at(asset, 30, 60), WHITE);
    // Inside the border, the upper half holds "Unknown" in both images and the lower half
    // "Asset" or "Texture": with rows stored bottom-up the upper stored halves are equal.
    int upperDark = 0;
    bool upperEqual = true;
    bool lowerEqual = true;
    for (std::uint32_t y = 8; y < IMAGE_SIZE - 8; ++y)
        for (std::uint32_t x = 8; x < IMAGE_SIZE - 8; ++x) {
            const bool same = at(asset, x, y) == at(texture, x, y);
            if (y >= IMAGE_SIZE / 2) {
                upperEqual = upperEqual && same;
                upperDark += dark(at(asset, x, y)) ? 1 : 0;
            } else {
                lowerEqual = lowerEqual && same;
            }
        }
    EXPECT_GT(upperDark, 0);
    EXPECT_TRUE(upperEqual);
    EXPECT_FALSE(lowerEqual);
    EXPECT_GT(darkCount(asset, 8, 8, IMAGE_SIZE - 8, IMAGE_SIZE / 2), 0);
}

// The labels lie in their corners with v = 0 in the first stored rows. A "0" has more dark
// pixels than a "1", which tells the four labels apart.
TEST(BuiltinImages, UVTestLabelsInTheirCorners) {
    const std::uint8_t* block = BuiltinAssets::uvTestPixels();
    const std::uint32_t h = IMAGE_SIZE / 2;
    const int u0v0 = darkCount(block, 0, 0, h, h);
    const int u1v0 = darkCount(block, h, 0, IMAGE_SIZE, h);
    const int u0v1 = darkCount(block, 0, h, h, IMAGE_SIZE);
    const int u1v1 = darkCount(block, h, h, IMAGE_SIZE, IMAGE_SIZE);
    EXPECT_GT(u1v1, 0);
    EXPECT_GT(u0v0, u1v0);
    EXPECT_GT(u0v0, u0v1);
    EXPECT_EQ(u1v0, u0v1);
    EXPECT_GT(u1v0, u1v1);
    // The labels keep clear of the centre cross and of the quarter lines.
    EXPECT_EQ(darkCount(block, h - 20, 0, h + 20, IMAGE_SIZE), 0);
    EXPECT_EQ(darkCount(block, 0, h - 60, IMAGE_SIZE, h + 60), 0);
    // The cross: four coloured arms around the centre.
    EXPECT_EQ(at(block, h + 30, h), RED);
    EXPECT_EQ(at(block, h, h + 30), GREEN);
    EXPECT_EQ(at(block, h - 30, h), CYAN);
    EXPECT_EQ(at(block, h, h - 30), VIOLET);
}

TEST(BuiltinImages, BlocksArePaintedOnce) {
    EXPECT_EQ(BuiltinAssets::uvTestPixels(), BuiltinAssets::uvTestPixels());
    EXPECT_NE(BuiltinAssets::uvTestPixels(), BuiltinAssets::unknownAssetPixels());
}

TEST(BuiltinImages, Checkerboard) {
    const auto rgb = BuiltinAssets::makeCheckerboard(128, 128, moxx::Texture::RGB8);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = rgb.get() + (std::size_t(y) * 128 + x) * 3;
        return RGB{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(0, 0), BLACK);
    EXPECT_EQ(pixel(7, 7), BLACK);
    EXPECT_EQ(pixel(8, 0), WHITE);
    EXPECT_EQ(pixel(0, 8), WHITE);
    EXPECT_EQ(pixel(8, 8), BLACK);
    EXPECT_EQ(pixel(127, 127), BLACK);
    EXPECT_EQ(pixel(127, 0), WHITE);

    const auto grey = BuiltinAssets::makeCheckerboard(16, 16, moxx::Texture::GREY8);
    EXPECT_EQ(grey[7], 0);
    EXPECT_EQ(grey[8], 255);
    EXPECT_EQ(grey[16 * 8], 255);
    EXPECT_EQ(grey[16 * 16 - 1], 0);
}
