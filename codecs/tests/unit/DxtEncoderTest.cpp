/*
 * Encodes small textures made in code with DxtEncoder and checks the DDS files that land in a
 * temporary folder: level layout, colours, alpha coverage of the mipmaps, rejected input and files
 * that already exist. DxtTest::encode sets the options, runs the encoder and returns the bytes of
 * the file. levelsOf turns those bytes into level sizes and offsets, and coverageOf reads the
 * alpha of one such level straight from its blocks.
 */
#include "EncoderSupport.h"
#include "TextureSupport.h"

#include "mox/OutputCallbacks.h"
#include "moxx/StatusException.h"
#include "testsupport/CapturingLogHandler.h"
#include "textures/dxt/DxtEncoder.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace codecstest;
using moxx::Texture;
using Set = std::function<void(mox::AttributeMapBuilder&)>;

// Smooth colours and a disc of alpha with a soft rim: a texture whose coverage mipmaps can lose.
std::string disc(int size, int channels) {
    std::string pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance of the pixel's centre from the middle, in units of half the size. The added
            // 0.5 makes it symmetric: at size 32 the first and last columns lie at -15.5 and 15.5.
            const double r = std::hypot(x - size / 2.0 + 0.5, y - size / 2.0 + 0.5) / (size / 2.0);
            pixels += static_cast<char>(x * 255 / size);
            pixels += static_cast<char>(y * 255 / size);
            pixels += static_cast<char>(128);
            // Alpha is full up to r of about 0.46, near 40 at r = 1 and zero from 1.1 on. The
            // corners reach r of about 1.37, where the product is negative, hence the clamp before
            // the cast.
            if (channels == 4)
                pixels += static_cast<char>(std::clamp(static_cast<int>((1.1 - r) * 400), 0, 255));
        }
    return pixels;
}

// The offset counts from the start of the file, so it includes the 128 bytes before the first
// level.
struct Level {
    std::uint32_t width, height;
    std::size_t offset;
};

// The DXT3 levels of a DDS file as the header and the block sizes place them.
std::vector<Level> levelsOf(const std::string& dds) {
    // The magic word and the DDS header together make 32 words; word 3 is the height, word 4 the
    // width and word 7 the number of mipmap levels. The input must hold at least these 128 bytes.
    std::uint32_t header[32];
    std::memcpy(header, dds.data(), 128);
    std::vector<Level> levels;
    std::size_t offset = 128;
    std::uint32_t w = header[4], h = header[3];
    // A level count of zero in the header still means the one base level.
    for (std::uint32_t i = 0; i < std::max(1u, header[7]); ++i) {
        levels.push_back({w, h, offset});
        // Sizes round up to whole 4 by 4 blocks of 16 bytes. A 5 x 3 level takes 2 x 1 blocks, or
        // 32 bytes, and the next levels, 2 x 1 and 1 x 1, take one block each.
        offset += ((w + 3) / 4) * ((h + 3) / 4) * 16;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    return levels;
}

// Share of texels whose explicit 4-bit DXT3 alpha exceeds one half.
double coverageOf(const std::string& dds, const Level& level) {
    std::size_t covered = 0;
    const std::uint32_t bw = (level.width + 3) / 4, bh = (level.height + 3) / 4;
    for (std::uint32_t by = 0; by < bh; ++by)
        for (std::uint32_t bx = 0; bx < bw; ++bx) {
            const auto* block = reinterpret_cast<const std::uint8_t*>(dds.data()) + level.offset + (by * bw + bx) * 16;
            for (int t = 0; t < 16; ++t) {
                const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                // Blocks at the right and bottom edges may reach past the level. Their padding
                // texels are skipped, or a 1 x 1 level would count sixteen.
                if (x >= level.width || y >= level.height)
                    continue;
                // The first eight bytes of a block hold one 4-bit alpha per texel, low half first:
                // texel 5 is the high half of byte 2. Times 17 maps 0..15 onto 0..255, so 8
                // becomes 136 and counts as covered, while 7 becomes 119 and does not.
                const int alpha = ((block[t / 2] >> ((t % 2) * 4)) & 15) * 17;
                covered += alpha / 255.0 > 0.5;
            }
        }
    return static_cast<double>(covered) / (static_cast<double>(level.width) * level.height);
}

// Member order matters: files and out refer into folder and must come after it, and started is
// built before the folder and destroyed after it.
struct DxtTest : ::testing::Test {
    StartedCodecs started;
    TextureOutputFolder folder;
    mox::FileOutputCallbacks* files = folder.files;
    const testsupport::TempDir& out = folder.dir;

    // Returns what the folder holds under the given name after the encode, which is the earlier
    // content if the encoder skipped the file. The set callback runs after the name is stored, so
    // it can add or replace options. Exceptions from the encoder pass through to the test.
    std::string encode(const std::shared_ptr<Texture>& texture, const Set& set = nullptr, const char* name = "t.dds") {
        BuilderPtr b(mox::AttributeMapBuilder::create());
        b->setString(L"textureName", util::StringUtils::toOSWide(name).c_str());
        if (set)
            set(*b);
        const MapPtr options(b->createAttributeMap());
        DxtEncoder encoder(L"com.vorn.mox.codecs.DxtEncoder", options.get(), files);
        encoder.encode({texture});
        return folder.bytes(name);
    }
};

TEST_F(DxtTest, OnlyColourTexturesConvertAndNothingIsWrittenOtherwise) {
    for (const auto format : {Texture::GREY8, Texture::GREY16, Texture::FLOAT32}) {
        try {
            encode(madeTexture(4, 4, format, std::string(16 * Texture::getBytesPerPixel(format), '\0')));
            ADD_FAILURE() << "no throw";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "No way to convert texture to dxt format");
        }
    }
    // Checked after all three formats, so none of the failed encodes may leave even an empty file.
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(DxtTest, ANullContentIsAnIllegalValueWithNothingWritten) {
    const MapPtr options = encoderOptions(L"com.vorn.mox.codecs.DxtEncoder", nullptr);
    DxtEncoder encoder(L"com.vorn.mox.codecs.DxtEncoder", options.get(), files);
    try {
        // The valid texture comes first on purpose: the null after it must be noticed before that
        // texture is written.
        encoder.encode({madeTexture(4, 4, Texture::RGB8, std::string(48, 'x')), nullptr});
        ADD_FAILURE() << "no throw";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_VALUE);
    }
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(DxtTest, LevelsDownToOnePixelFillTheFileExactly) {
    struct Case {
        std::uint32_t w, h, levels;
    };
    // The longer side sets the number of levels: 256 halves down to 1 in nine levels, and 5 x 3
    // goes to 2 x 1 and 1 x 1, making three.
    for (const Case c : {Case{1, 1, 1}, Case{256, 64, 9}, Case{5, 3, 3}}) {
        const std::string dds = encode(madeTexture(c.w, c.h, Texture::RGB8, std::string(c.w * c.h * 3, '\x40')));
        ASSERT_EQ(dds.substr(0, 4), "DDS ");
        const auto levels = levelsOf(dds);
        EXPECT_EQ(levels.size(), c.levels) << c.w << "x" << c.h;
        const Level& last = levels.back();
        EXPECT_EQ(last.width * last.height, 1u);
        // The last level is a single block, so the file has to end right after it. For 5 x 3 the
        // levels start at 128, 160 and 176, and the file is 192 bytes long.
        EXPECT_EQ(last.offset + 16, dds.size()) << "128 + the blocks of every level";
    }
}

TEST_F(DxtTest, PillowDecodesTheFirstLevelWithinBlockTolerance) {
    const std::string rgb = disc(32, 3);
    encode(madeTexture(32, 32, Texture::RGB8, rgb), nullptr, "rgb.dds");
    const auto decodedFile = out.path() / "rgb.rgba";
    TextureFixtures::convert("dds", out.path() / "rgb.dds", decodedFile);
    const auto rgba = testsupport::readFileBytes(decodedFile);
    ASSERT_EQ(rgba.size(), 32u * 32 * 4);
    int worst = 0;
    // The source has three bytes per pixel and the decoded file four, hence the two strides. Block
    // compression loses detail, so the largest difference of any channel is bounded instead of
    // asking for equal bytes.
    for (std::size_t p = 0; p < 32 * 32; ++p) {
        EXPECT_EQ(rgba[4 * p + 3], 255) << "RGB textures are opaque";
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(rgba[4 * p + c] - static_cast<std::uint8_t>(rgb[3 * p + c])));
    }
    EXPECT_LE(worst, 24);

    // Flipped: the first block row holds the last pixel rows.
    encode(
        madeTexture(32, 32, Texture::RGB8, rgb), [](auto& b) { b.setBool(L"textureFlipH", true); }, "flip.dds");
    const auto flippedFile = out.path() / "flip.rgba";
    TextureFixtures::convert("dds", out.path() / "flip.dds", flippedFile);
    const auto flipped = testsupport::readFileBytes(flippedFile);
    // Output row y is compared with source row 31 - y, while columns stay in place. An unflipped
    // file would miss by far: green is 0 in source row 0 and 247 in row 31.
    int flippedWorst = 0;
    for (std::size_t y = 0; y < 32; ++y)
        for (std::size_t x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c)
                flippedWorst =
                    std::max(flippedWorst, std::abs(flipped[(y * 32 + x) * 4 + c] -
                                                    static_cast<std::uint8_t>(rgb[((31 - y) * 32 + x) * 3 + c])));
    EXPECT_LE(flippedWorst, 24);
}

// Alpha scattered around a mean above one half: plain averaging would make every coarse texel
// pass the alpha test.
std::string scatteredAlpha(int size) {
    std::string pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Unsigned arithmetic wraps, so the pattern is the same on every run.
            const unsigned hash = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u + 977u);
            pixels += std::string(3, '\x80');
            // The remainder lies in 0..120, so alpha runs from 90 to 210 around 150 and needs no
            // clamp.
            pixels += static_cast<char>(150 + static_cast<int>((hash >> 7) % 121) - 60);
        }
    return pixels;
}

TEST_F(DxtTest, MipmapsKeepTheAlphaCoverageOfTheFirstLevel) {
    const std::string dds = encode(madeTexture(64, 64, Texture::RGBA8, scatteredAlpha(64)));
    const auto levels = levelsOf(dds);
    ASSERT_EQ(levels.size(), 7u);
    const double base = coverageOf(dds, levels[0]);
    // Guards the comparison below: with hardly any coverage in the first level, mipmaps that lost
    // all of theirs could still pass.
    EXPECT_GT(base, 0.3);
    // The last three levels are left out because they have too few texels for the tolerance: in a
    // 2 x 2 level one texel alone shifts the share by 0.25.
    for (std::size_t i = 1; i + 3 < levels.size(); ++i) // down to 8 x 8
        EXPECT_NEAR(coverageOf(dds, levels[i]), base, 0.08) << "level " << i;
}

TEST_F(DxtTest, ExistingFilesAreSkippedWithAWarning) {
    testsupport::writeFileBytes(out.path() / "taken.dds", "old", 3);
    // Has to exist before the encode, or the warning would not be captured.
    testsupport::CapturingLogHandler log;
    const std::string kept = encode(
        madeTexture(4, 4, Texture::RGB8, std::string(48, 'x')), [](auto& b) { b.setString(L"existingFiles", L"SKIP"); },
        "taken.dds");
    EXPECT_EQ(kept, "old");
    EXPECT_TRUE(logged(log, L"Must not overwrite, skipping write operation of 'taken.dds'."));
}

TEST_F(DxtTest, AnEmptyNameIsValidatedToTheGenericOne) {
    // No encoder runs here: the replaced name is already in the options that encoderOptions
    // returns.
    const MapPtr options =
        encoderOptions(L"com.vorn.mox.codecs.DxtEncoder", [](auto& b) { b.setString(L"textureName", L""); });
    EXPECT_STREQ(options->getString(L"textureName"), L"texture.ext");
}

} // namespace
