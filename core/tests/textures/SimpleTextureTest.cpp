/*
 * Checks util::SimpleTexture and the size helpers beneath it: the 1208-byte header, the MD5
 * content hash stored in it, validity, and who owns the buffers. A texture is built either from
 * dimensions, which creates a header, or from a ready header, in which only the hash is replaced.
 * Buffers come from new[] and belong to the texture once the constructor succeeds; if it throws,
 * they remain the caller's. Header bytes are compared at fixed offsets, so a change of layout must
 * be matched here.
 */
#include "util/materials/SimpleTexture.h"
#include "util/MD5.h"
#include "util/materials/TextureHeader.h"

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Format numbers as the header stores them, in the four bytes at offset 28.
constexpr std::uint32_t GREY8 = 1, GREY16 = 2, RGB8 = 3, RGBA8 = 4, FLOAT32 = 5;

// Makes a new[] array for a texture to take over. Bytes rise by 7 and wrap at 256: seed 1 gives 1,
// 8, 15. Another seed changes every byte, and so the hash.
std::uint8_t* newPixels(std::size_t count, std::uint8_t seed = 1) {
    auto* p = new std::uint8_t[count];
    for (std::size_t i = 0; i < count; ++i)
        p[i] = static_cast<std::uint8_t>(seed + i * 7);
    return p;
}

std::array<std::uint8_t, 16> hashOf(const util::Texture& t) {
    std::array<std::uint8_t, 16> h{};
    // The 16 hash bytes follow the four-byte version number at the start of the header.
    std::memcpy(h.data(), t.getHeader()->getData() + 4, 16);
    return h;
}

std::array<std::uint8_t, 16> md5(const std::uint8_t* bytes, std::uint32_t count) {
    std::array<std::uint8_t, 16> h{};
    util::computeMD5(bytes, count, h.data());
    return h;
}

// Requires both the exception type and its exact text; an exception of an unrelated type escapes
// and fails the test.
template <typename F> void expectInvalidArgument(F f, const char* text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

TEST(TextureHeader, BytesPerPixel) {
    const std::pair<std::uint32_t, std::uint32_t> table[] = {
        {GREY8, 1}, {GREY16, 2}, {RGB8, 3}, {RGBA8, 4}, {FLOAT32, 4}};
    for (auto [format, bytes] : table)
        EXPECT_EQ(util::pixelFormatBytesPerPixel(format), bytes) << "format " << format;
    // The neighbours of the valid range 1 to 5, and the largest 32-bit value.
    for (std::uint32_t bad : {0u, 6u, 0xFFFFFFFFu})
        expectInvalidArgument([&] { util::pixelFormatBytesPerPixel(bad); }, "invalid pixel format");
}

// python3's struct reads the header that the dimension constructor built at the documented
// offsets, and hashlib confirms the digest of the pixels.
TEST(SimpleTexture, HeaderLayoutReadByPythonStruct) {
    ASSERT_TRUE(testsupport::haveProgram("python3"));
    const std::uint32_t w = 5, h = 3;
    std::uint8_t* pixels = newPixels(w * h * 4);
    util::SimpleTexture texture(L"memory://t.png", w, h, RGBA8, pixels);
    ASSERT_EQ(texture.getHeader()->getSize(), 1208u);

    testsupport::TempDir dir;
    testsupport::writeFileBytes(dir.path() / "header", texture.getHeader()->getData(), 1208);
    testsupport::writeFileBytes(dir.path() / "pixels", pixels, w * h * 4);
    // The "<" asks for little-endian fields without padding: 4 + 16 + 12 + 72 + 32 + 48 + 1024 =
    // 1208 bytes, so padding within the header would shift the values. Each double unpacks to its
    // own element, which is why offset is v[5:8] and unit is v[14].
    const char* script = R"(
import hashlib, struct, sys
fmt = '<I16sIII3d3d3d32s6d1024s'
h = open(sys.argv[1], 'rb').read()
p = open(sys.argv[2], 'rb').read()
print('size', struct.calcsize(fmt), len(h))
v = struct.unpack(fmt, h)
print('version', v[0])
print('hash', v[1] == hashlib.md5(p).digest())
print('dims', v[2], v[3], v[4])
print('offset', v[5:8] == (0.0, 0.0, 0.0))
print('scale', v[8:11] == (1.0, 1.0, 1.0))
print('nodata', v[11:14] == (sys.float_info.max,) * 3)
print('unit', v[14] == bytes(32))
print('geo', v[15:21] == (0.0, 1.0, 0.0, 0.0, 0.0, 1.0))
print('proj', v[21] == bytes(1024))
)";
    testsupport::writeFileBytes(dir.path() / "check.py", script, std::strlen(script));
    const auto result =
        testsupport::runCommand("python3 " + testsupport::shellQuote((dir.path() / "check.py").string()) + " " +
                                testsupport::shellQuote((dir.path() / "header").string()) + " " +
                                testsupport::shellQuote((dir.path() / "pixels").string()));
    ASSERT_EQ(result.exitCode, 0);
    // Comparing the whole output means a single False, or a missing line, fails the test.
    EXPECT_EQ(result.output, "size 1208 1208\nversion 3\nhash True\ndims 5 3 4\noffset True\nscale True\n"
                             "nodata True\nunit True\ngeo True\nproj True\n");
}

TEST(SimpleTexture, HeaderConstructorChangesOnlyTheHash) {
    std::mt19937 random(3);
    auto* header = new std::uint8_t[1208];
    for (int i = 0; i < 1208; ++i)
        header[i] = static_cast<std::uint8_t>(random());
    const std::uint32_t w = 4, h = 2, format = GREY16;
    // Only width, height and format need sensible values, since the constructor computes the pixel
    // size from them: 4 * 2 * 2 = 16 bytes. The rest stays random, to reveal any other byte it
    // touches.
    std::memcpy(header + 20, &w, 4);
    std::memcpy(header + 24, &h, 4);
    std::memcpy(header + 28, &format, 4);
    // A copy is needed because the texture adopts this very array and writes the hash into it.
    const std::vector<std::uint8_t> before(header, header + 1208);

    std::uint8_t* pixels = newPixels(w * h * 2, 9);
    util::SimpleTexture texture(L"t", header, pixels);

    EXPECT_EQ(texture.getHeader()->getData(), header);
    for (int i = 0; i < 1208; ++i) {
        // Skips bytes 4 to 19, the hash, which is checked separately below.
        if (i < 4 || i >= 20) {
            ASSERT_EQ(header[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(hashOf(texture), md5(pixels, w * h * 2));
    EXPECT_EQ(texture.getPixelData()->getSize(), w * h * 2);
}

TEST(SimpleTexture, EqualPixelsHashEquallyAndWidthZeroHashesNothing) {
    util::SimpleTexture a(L"a", 3, 3, RGB8, newPixels(27));
    util::SimpleTexture b(L"other name", 3, 3, RGB8, newPixels(27));
    util::SimpleTexture c(L"a", 3, 3, RGB8, newPixels(27, 2));
    // The name does not enter the hash; only the pixels do.
    EXPECT_EQ(hashOf(a), hashOf(b));
    EXPECT_NE(hashOf(a), hashOf(c));

    // Width 0: the digest of no bytes (ASan would see any read of the one-byte array).
    util::SimpleTexture empty(L"e", 0, 100, RGBA8, new std::uint8_t[1]);
    const std::array<std::uint8_t, 16> ofNothing = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                                    0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(hashOf(empty), ofNothing);
    EXPECT_EQ(empty.getPixelData()->getSize(), 0u);
}

TEST(SimpleTexture, ValidFlag) {
    EXPECT_TRUE(util::SimpleTexture(L"n", 1, 1, GREY8, newPixels(1)).isValid());
    // An empty name makes a texture invalid even when its pixels are fine.
    EXPECT_FALSE(util::SimpleTexture(L"", 1, 1, GREY8, newPixels(1)).isValid());

    // Null pixels with a non-zero size: invalid, nothing read, content hash zero.
    util::SimpleTexture noPixels(L"n", 8, 8, RGBA8, nullptr);
    EXPECT_FALSE(noPixels.isValid());
    EXPECT_EQ(hashOf(noPixels), (std::array<std::uint8_t, 16>{}));

    auto* header = new std::uint8_t[1208];
    util::TextureHeader fields;
    fields.width = 2;
    fields.height = 2;
    // A non-zero hash beforehand shows that the constructor clears the field when there are no
    // pixels, rather than leaving it alone.
    std::memset(fields.contentHash, 0xAB, 16);
    std::memcpy(header, &fields, 1208);
    util::SimpleTexture fromHeader(L"n", header, nullptr);
    EXPECT_FALSE(fromHeader.isValid());
    EXPECT_EQ(hashOf(fromHeader), (std::array<std::uint8_t, 16>{}));
}

TEST(SimpleTexture, PixelDataIsOneSharedBlock) {
    std::uint8_t* pixels = newPixels(6);
    util::SimpleTexture texture(L"t", 1, 2, RGB8, pixels);
    const auto first = texture.getPixelData();
    const auto second = texture.getPixelData();
    EXPECT_EQ(first, second);
    // The block holds the array that was passed in, not a copy of it.
    EXPECT_EQ(first->getData(), pixels);
    EXPECT_EQ(first->getSize(), 6u);
}

// A texture of 4 GiB or more is refused before anything is read or taken over; the caller still
// owns its (small) buffers, which the unique_ptrs free. ASan reports a read past them or a
// double free.
TEST(SimpleTexture, RefusesTooLargeOrBadFormatAndLeavesBuffersToTheCaller) {
    auto pixels = std::make_unique<std::uint8_t[]>(16);
    // get() leaves ownership with the unique_ptr, so a constructor that freed the pixels before
    // throwing would cause a double free.
    expectInvalidArgument([&] { util::SimpleTexture(L"big", 65536, 65536, RGBA8, pixels.get()); }, "texture too large");
    expectInvalidArgument([&] { util::SimpleTexture(L"bad", 2, 2, 9, pixels.get()); }, "invalid pixel format");

    auto header = std::make_unique<std::uint8_t[]>(1208);
    util::TextureHeader fields;
    fields.width = 65536;
    fields.height = 65536;
    fields.format = RGBA8;
    std::memcpy(header.get(), &fields, 1208);
    const std::vector<std::uint8_t> before(header.get(), header.get() + 1208);
    expectInvalidArgument([&] { util::SimpleTexture(L"big", header.get(), pixels.get()); }, "texture too large");
    expectInvalidArgument([&] { util::SimpleTexture(L"none", nullptr, pixels.get()); }, "texture header is null");
    // The refused header is unchanged byte for byte, so not even its hash was written.
    EXPECT_EQ(std::vector<std::uint8_t>(header.get(), header.get() + 1208), before);

    // Just below 4 GiB is accepted by the size check; 4 GiB exactly is not.
    EXPECT_EQ(util::texturePixelByteCount(65535, 65537, GREY8), 4294967295u);
    // 65536 * 32768 * 2 is exactly 2^32 and is refused, while 65535 * 65537 above is 2^32 - 1 and
    // passes. The next product is about 2^66, too big even for 64 bits, and must be refused as
    // well.
    expectInvalidArgument([] { util::texturePixelByteCount(65536, 32768, GREY16); }, "texture too large");
    expectInvalidArgument([] { util::texturePixelByteCount(0xFFFFFFFFu, 0xFFFFFFFFu, RGBA8); }, "texture too large");
    // A zero dimension gives 0 bytes, however large the other one is.
    EXPECT_EQ(util::texturePixelByteCount(0xFFFFFFFFu, 0, RGBA8), 0u);
}

TEST(SimpleTexture, DefaultIsTheEmptyTexture) {
    util::SimpleTexture empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_TRUE(empty.getName().empty());
    EXPECT_EQ(empty.getHeader(), nullptr);
    // The empty texture has no header, but it does return a pixel block, of size 0 with null data.
    // Stopping here on null protects the dereferences below.
    ASSERT_NE(empty.getPixelData(), nullptr);
    EXPECT_EQ(empty.getPixelData()->getSize(), 0u);
    EXPECT_EQ(empty.getPixelData()->getData(), nullptr);
}

} // namespace
