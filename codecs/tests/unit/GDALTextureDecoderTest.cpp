/*
 * Feeds image bytes held in memory to GDALTextureDecoder and compares the resulting format,
 * pixels, metadata, warnings and error text with values worked out independently from the
 * fixtures. Most tests go through decodeTexture, which turns an exception into plain data, so a
 * refused image can be checked like a decoded one. The key passed with the bytes matters as much
 * as the bytes: its scheme, extension, query and fragment steer row order, alpha plane and choice
 * of source. Other tests look at the error capture, the factories per GDAL driver and the parsing
 * of the alpha offset on their own. Expected pixels are in file order and pass through
 * reversedRows wherever the default row order applies.
 */
#include "TextureFixtures.h"
#include "UnitSupport.h"

#include "mox/DecoderInfo.h"
#include "mox/Extensions.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/CapturingLogHandler.h"
#include "textures/AlphaMaskOffset.h"
#include "textures/gdal/GDALDecoderFactory.h"
#include "textures/gdal/GDALErrorCapture.h"
#include "textures/gdal/GDALRasterRead.h"
#include "textures/gdal/GDALTextureDecoder.h"
#include "util/common/StringUtils.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <sstream>
#include <thread>

namespace {

using namespace codecstest;
using moxx::Texture;

// Outcome of one decode. After a success the texture is set and the error empty; after an
// exception the texture is null and the error holds its text. The status leaves -1 only for a
// StatusException, so comparing it also tells which kind of exception came.
struct DecodedTexture {
    std::shared_ptr<Texture> texture;
    std::wstring warnings;
    std::string error;
    int status = -1;
};

// Runs one decode on a fresh decoder and stream. Warnings are written straight into the result, so
// those issued before an exception are kept. The StatusException handler comes first, so that such
// an exception is not taken by the general one, which would lose the status.
DecodedTexture decodeTexture(const std::string& bytes, const std::wstring& key) {
    textures::gdal::GDALTextureDecoder decoder;
    std::istringstream in(bytes);
    std::vector<std::shared_ptr<moxx::Content>> results;
    DecodedTexture decoded;
    try {
        decoder.decode(results, in, nullptr, key, nullptr, decoded.warnings);
        // If the decoder returned no content, this expectation records the failure and at(0) then
        // throws std::out_of_range, which the last handler turns into an error text instead of a
        // crash.
        EXPECT_EQ(results.size(), 1u);
        decoded.texture = std::dynamic_pointer_cast<Texture>(results.at(0));
    } catch (const moxx::StatusException& e) {
        decoded.status = e.getStatus();
        decoded.error = e.what();
    } catch (const std::exception& e) {
        decoded.error = e.what();
        // A failed decode must not leave partial content in the caller's vector.
        EXPECT_TRUE(results.empty());
    }
    return decoded;
}

// Copies the buffer with its explicit size, so zero bytes inside the pixels survive and comparing
// two strings compares both length and content.
std::string pixelsOf(const Texture& texture) {
    return std::string(reinterpret_cast<const char*>(texture.getBuffer()), texture.getBufferSize());
}

// Members are built in the order declared and destroyed in reverse, so started exists before the
// fixtures and outlives them. Keep that order when adding members.
struct DecoderTest : ::testing::Test {
    StartedCodecs started;
    TextureFixtures fixtures;

    // The bytes reach the decoder through the stream; the zip key gives them a name and carries
    // the query, and no archive of that name is needed.
    DecodedTexture decodeFixture(const std::string& name, const std::wstring& query = L"") {
        return decodeTexture(fixtures.bytes(name), L"zip:/pack/" + util::StringUtils::toOSWide(name) + query);
    }
};

TEST_F(DecoderTest, FlipHFalseKeepsFileOrderAndTheDefaultStoresTheLastRowFirst) {
    // The reference is in file order, first row first, with 5 * 3 = 15 bytes a row and 90 bytes
    // for the six rows.
    const std::string expected = fixtures.gdalPixels("rgb.png");
    const auto fileOrder = decodeFixture("rgb.png", L"?flipH=false");
    ASSERT_TRUE(fileOrder.texture) << fileOrder.error;
    EXPECT_EQ(fileOrder.texture->getFormat(), Texture::RGB8);
    EXPECT_EQ(fileOrder.texture->getWidth(), 5u);
    EXPECT_EQ(fileOrder.texture->getHeight(), 6u);
    EXPECT_EQ(pixelsOf(*fileOrder.texture), expected);
    // The unit string ends each entry with a semicolon. Here three entries are empty; geo.tif
    // further down gives "m;" for a single entry.
    EXPECT_EQ(fileOrder.texture->getString(Texture::METADATA_KEY_UNIT), L";;;");

    const auto flipped = decodeFixture("rgb.png");
    ASSERT_TRUE(flipped.texture) << flipped.error;
    EXPECT_EQ(pixelsOf(*flipped.texture), reversedRows(expected, 5 * 3));

    // A "file" URI is opened by GDAL itself, without the stream.
    const auto direct = decodeTexture(
        "",
        moxx::URIUtils::createFileURI(util::StringUtils::toOSWide(fixtures.path("rgb.png").string()))->getWideString());
    // The stream was empty, which for a zip key ends in STATUS_EMPTY_FILE (see the next test), so
    // a texture here shows that the pixels came from the path in the URI.
    ASSERT_TRUE(direct.texture) << direct.error;
    EXPECT_EQ(pixelsOf(*direct.texture), reversedRows(expected, 5 * 3));
}

TEST_F(DecoderTest, AnEmptyStreamIsAnEmptyFile) {
    // Created before the decode, so that it is in place when the message is logged.
    testsupport::CapturingLogHandler log;
    const auto decoded = decodeTexture("", L"zip:/pack/a.png");
    EXPECT_EQ(decoded.status, mox::STATUS_EMPTY_FILE);
    EXPECT_TRUE(logged(log, L"Empty stream, failed to decode texture."));
}

// The JPGA fixtures: a JPEG of 5 x 6 pixels, then the zlib plane, then the JPEG length.
TEST_F(DecoderTest, JPGAAddsTheAlphaPlaneWithItsRowsInBothRowOrders) {
    const std::string jpeg = fixtures.bytes("jpga-part.jpg");
    const std::string colours = fixtures.gdalPixels("jpga-part.jpg");
    const std::string alpha = fixtures.bytes("alpha.bin");
    // The alpha plane starts directly behind the JPEG, so the length of the JPEG part is the
    // offset to ask for.
    const std::wstring offset = std::to_wstring(jpeg.size());
    for (const bool flip : {false, true}) {
        const auto decoded = decodeFixture("rgb.jpga", L"?alphaMaskOffset=" + offset + (flip ? L"" : L"&flipH=false"));
        ASSERT_TRUE(decoded.texture) << decoded.error;
        ASSERT_EQ(decoded.texture->getFormat(), Texture::RGBA8);
        std::string expected;
        // Colours have 15 bytes a row and alpha 5, and both are reversed together. Were only the
        // colours flipped, each pixel would get the alpha of the row mirrored from its own.
        const std::string rgb = flip ? reversedRows(colours, 15) : colours;
        const std::string a = flip ? reversedRows(alpha, 5) : alpha;
        // 30 is 5 x 6 pixels. Pixel 7, for instance, takes colour bytes 21 to 23 and alpha byte 7,
        // and lands in output bytes 28 to 31.
        for (std::size_t p = 0; p < 30; ++p)
            expected += rgb.substr(3 * p, 3) + a[p];
        EXPECT_EQ(pixelsOf(*decoded.texture), expected) << "flip " << flip;
        EXPECT_TRUE(decoded.warnings.empty());
    }
    // An offset equal to the file size leaves no bytes for a plane. That is not an error: the
    // colours are delivered alone as RGB8.
    const auto pastTheEnd = decodeFixture(
        "rgb.jpga", L"?alphaMaskOffset=" + std::to_wstring(fixtures.bytes("rgb.jpga").size()) + L"&flipH=false");
    ASSERT_TRUE(pastTheEnd.texture) << pastTheEnd.error;
    EXPECT_EQ(pastTheEnd.texture->getFormat(), Texture::RGB8);
    EXPECT_EQ(pixelsOf(*pastTheEnd.texture), colours);
}

// The colour part has one sample per pixel. Adding alpha turns it into RGBA8 by repeating the grey
// value in red, green and blue, so grey 80 with alpha 200 becomes 80, 80, 80, 200.
TEST_F(DecoderTest, AGreyJPGAIsWidenedAndADamagedPlaneWarns) {
    const std::string jpeg = fixtures.bytes("jpga-grey-part.jpg");
    const std::string grey = fixtures.gdalPixels("jpga-grey-part.jpg");
    const std::string alpha = fixtures.bytes("alpha.bin");
    const std::wstring query = L"?flipH=false&alphaMaskOffset=" + std::to_wstring(jpeg.size());
    const auto decoded = decodeFixture("grey.jpga", query);
    ASSERT_TRUE(decoded.texture) << decoded.error;
    ASSERT_EQ(decoded.texture->getFormat(), Texture::RGBA8);
    std::string expected;
    for (std::size_t p = 0; p < 30; ++p)
        expected += std::string(3, grey[p]) + alpha[p];
    EXPECT_EQ(pixelsOf(*decoded.texture), expected);

    // The plane cut after a few bytes: what is missing is transparent, and said so.
    const std::string cut = fixtures.bytes("grey.jpga").substr(0, jpeg.size() + 6);
    const auto damaged = decodeTexture(cut, L"zip:/pack/grey.jpga" + query);
    ASSERT_TRUE(damaged.texture) << damaged.error;
    EXPECT_NE(damaged.warnings.find(L"is damaged; missing alpha values are 0"), std::wstring::npos);
    const std::string pixels = pixelsOf(*damaged.texture);
    // Alpha is the fourth byte of a pixel: pixel 0 has it at index 3, pixel 29 at index 119. The
    // assertion stops at the first pixel that differs, rather than reporting up to 30 failures.
    for (std::size_t p = 0; p < 30; ++p)
        ASSERT_EQ(pixels[4 * p + 3], '\0') << p;
}

TEST_F(DecoderTest, AlphaOfANonRGBColourPartIsIgnoredWithAWarning) {
    // A 16-bit TIFF behind an alpha offset stays GREY16.
    const std::string tiff = fixtures.bytes("u16.tif");
    // The offset is valid and bytes do follow it, so the alpha is dropped because of the colour
    // format and not for lack of data. The result is a texture with a warning, not a failure.
    const auto decoded =
        decodeTexture(tiff + "garbage", L"zip:/pack/u16.tif?alphaMaskOffset=" + std::to_wstring(tiff.size()));
    ASSERT_TRUE(decoded.texture) << decoded.error;
    EXPECT_EQ(decoded.texture->getFormat(), Texture::GREY16);
    EXPECT_NE(decoded.warnings.find(L"colour part is not RGB"), std::wstring::npos);
}

// The format depends on whether the palette holds transparency, not on whether its colours happen
// to be grey: pal-grey.png is expected as RGB8 and not as a grey format.
TEST_F(DecoderTest, PalettesBecomeTheirColours) {
    struct Case {
        const char* file;
        Texture::PixelFormat format;
    };
    for (const Case& c : {Case{"pal-translucent.png", Texture::RGBA8}, Case{"pal-opaque.png", Texture::RGB8},
                          Case{"pal-grey.png", Texture::RGB8}}) {
        const auto decoded = decodeFixture(c.file, L"?flipH=false");
        ASSERT_TRUE(decoded.texture) << decoded.error;
        EXPECT_EQ(decoded.texture->getFormat(), c.format) << c.file;
        const std::string rgba = fixtures.pillowRGBA(c.file);
        std::string expected;
        // The reference has four bytes per pixel in any case. For an RGB8 result the fourth is
        // left out, so pixel 2 contributes bytes 8 to 10 instead of 8 to 11.
        for (std::size_t p = 0; p < rgba.size() / 4; ++p)
            expected += rgba.substr(4 * p, c.format == Texture::RGBA8 ? 4 : 3);
        EXPECT_EQ(pixelsOf(*decoded.texture), expected) << c.file;
    }
}

// One unsigned 16-bit band is kept as it is, one signed 16-bit band becomes float because its
// negative values need a format that can hold them, and three unsigned 16-bit bands are reduced to
// 8 bits each.
TEST_F(DecoderTest, SampleTypesPickThePixelFormat) {
    const auto u16 = decodeFixture("u16.tif", L"?flipH=false");
    ASSERT_TRUE(u16.texture) << u16.error;
    EXPECT_EQ(u16.texture->getFormat(), Texture::GREY16);
    EXPECT_EQ(pixelsOf(*u16.texture), fixtures.gdalPixels("u16.tif"));

    const auto i16 = decodeFixture("i16.tif", L"?flipH=false");
    ASSERT_TRUE(i16.texture) << i16.error;
    EXPECT_EQ(i16.texture->getFormat(), Texture::FLOAT32);
    const std::string raw = fixtures.gdalPixels("i16.tif");
    std::vector<float> expected;
    // Samples are two bytes each and are copied out with memcpy, since a char buffer gives no
    // right to read it through an int16_t pointer. A float represents each 16-bit integer exactly,
    // so the expected values carry no rounding.
    for (std::size_t i = 0; i < raw.size(); i += 2) {
        std::int16_t v;
        std::memcpy(&v, raw.data() + i, 2);
        expected.push_back(v);
    }
    ASSERT_EQ(i16.texture->getBufferSize(), expected.size() * 4);
    // Compares bit patterns, which is possible without a tolerance because the conversion is
    // exact.
    EXPECT_EQ(std::memcmp(i16.texture->getBuffer(), expected.data(), expected.size() * 4), 0);

    // Three UInt16 bands map 0..65535 onto 0..255.
    const auto u16x3 = decodeFixture("u16x3.tif", L"?flipH=false");
    ASSERT_TRUE(u16x3.texture) << u16x3.error;
    EXPECT_EQ(u16x3.texture->getFormat(), Texture::RGB8);
    const std::string samples = fixtures.gdalPixels("u16x3.tif");
    std::string bytes;
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        std::uint16_t v;
        std::memcpy(&v, samples.data() + i, 2);
        // The division truncates: 65535 gives 255, 257 gives 1, 256 gives 0, and 32768 gives 127.
        // The largest product, 65535 * 255 = 16711425, fits in 32 bits.
        bytes += static_cast<char>(v * 255u / 65535u);
    }
    EXPECT_EQ(pixelsOf(*u16x3.texture), bytes);
}

TEST_F(DecoderTest, FloatBandsScaleOverTheirRangeWithoutNoData) {
    // Samples -5.5 .. 101 (band 2: 200); -9999 is each band's no-data and stays out of the range.
    const auto decoded = decodeFixture("f32x3.tif", L"?flipH=false");
    ASSERT_TRUE(decoded.texture) << decoded.error;
    const std::string pixels = pixelsOf(*decoded.texture);
    // 3 x 2 pixels with three bytes each.
    ASSERT_EQ(pixels.size(), 18u);
    // First band of the file; the loop below derives the other two from it as v * 2 and v + 1.
    const float samples[2][3] = {{-5.5f, 0.0f, 2.25f}, {-9999.0f, 100.0f, 3.0f}};
    // One range serves all three bands: the minimum is -5.5 * 2 and the maximum 100 * 2, both from
    // the second band. Were -9999 counted, nearly the whole scale would be spent on it.
    const double lo = -11.0, hi = 200.0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const float v = samples[y][x];
            const float bands[3] = {v, v * 2, v + 1};
            for (int b = 0; b < 3; ++b) {
                // A sample of 0 in the first band gives (0 + 11) * 255 / 211 = 13.29, hence 13;
                // the 101 of the third band gives 135.35, hence 135. The cast truncates, so the
                // decoder must not round. No-data pixels come out as 0, the same byte as the
                // minimum.
                const int expected = v == -9999.0f ? 0 : static_cast<int>((bands[b] - lo) * 255 / (hi - lo));
                EXPECT_EQ(static_cast<unsigned char>(pixels[(y * 3 + x) * 3 + b]), expected) << x << y << b;
            }
        }
}

// The six numbers follow GDAL's order: x origin, pixel width, row rotation, y origin, column
// rotation, pixel height. The key asks for no row order, so the stored rows are reversed, yet the
// transform is still expected with its negative pixel height.
TEST_F(DecoderTest, GeoreferencingBecomesMetadata) {
    const auto decoded = decodeFixture("geo.tif");
    ASSERT_TRUE(decoded.texture) << decoded.error;
    const Texture& t = *decoded.texture;
    EXPECT_EQ(t.getFloatArray(Texture::METADATA_KEY_GEOTRANSFORM),
              (std::vector<double>{2600000.0, 0.5, 0.0, 1200000.0, 0.0, -0.5}));
    EXPECT_EQ(t.getFloatArray(Texture::METADATA_KEY_NODATAVALUE).at(0), -9999.0);
    EXPECT_EQ(t.getString(Texture::METADATA_KEY_UNIT), L"m;");
    // Looks for the name inside the projection text instead of comparing the whole, whose wording
    // belongs to the projection library.
    EXPECT_NE(t.getString(Texture::METADATA_KEY_PROJECTIONREF).find(L"CH1903+"), std::wstring::npos);
}

TEST_F(DecoderTest, TwoBandsAreGreyAndAlpha) {
    const auto decoded = decodeFixture("grey-alpha.png", L"?flipH=false");
    ASSERT_TRUE(decoded.texture) << decoded.error;
    EXPECT_EQ(decoded.texture->getFormat(), Texture::RGBA8);
    const std::string la = fixtures.gdalPixels("grey-alpha.png");
    // Pixel p has its grey value at 2 * p and its alpha at 2 * p + 1, so the pair 10, 255 becomes
    // 10, 10, 10, 255.
    std::string expected;
    for (std::size_t p = 0; p < la.size() / 2; ++p)
        expected += std::string(3, la[2 * p]) + la[2 * p + 1];
    EXPECT_EQ(pixelsOf(*decoded.texture), expected);
}

TEST_F(DecoderTest, RefusesOversizedRastersAndVirtualRastersNamingFiles) {
    testsupport::CapturingLogHandler log;
    const auto huge = decodeFixture("huge.png");
    EXPECT_FALSE(huge.texture);
    // rfind with position 0 can match at the very start only, so this is a prefix test. What
    // follows the prefix is the detailed reason, which is not pinned down.
    EXPECT_EQ(huge.error.rfind("Texture decoder failed to decode zip:/pack/huge.png: ", 0), 0u) << huge.error;

    // The name ends in .png but the content decides: a virtual raster is refused both from the
    // stream and, below, when GDAL opens the path itself.
    const auto evil = decodeFixture("evil.png");
    EXPECT_FALSE(evil.texture);
    EXPECT_EQ(evil.error.rfind("Texture decoder failed to decode zip:/pack/evil.png: ", 0), 0u) << evil.error;
    EXPECT_TRUE(loggedStart(log, L"Texture decoder failed to decode zip:/pack/evil.png: "));
    // Through a "file" URI as well.
    const auto direct =
        decodeTexture("", moxx::URIUtils::createFileURI(util::StringUtils::toOSWide(fixtures.path("evil.png").string()))
                              ->getWideString());
    EXPECT_FALSE(direct.texture);
}

// A PNG that announces width x height pixels of the colour type and holds the deflated rows given.
std::string pngOf(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, const std::string& rows) {
    // PNG stores its integers with the highest byte first: 2048 becomes 00 00 08 00. The braces
    // build a string of four characters.
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto chunk = [&](const std::string& kind, const std::string& data) {
        // The checksum of a PNG chunk covers its type and data but not the length in front, which
        // is why the two are joined before crc32 runs.
        const std::string body = kind + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body +
               be32(static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    // compressBound gives the worst case for the buffer; compress then overwrites size with the
    // length really used. Without the resize below, the IDAT chunk would carry the unused zeros
    // behind the deflated data.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    idat.resize(size);
    // The header chunk has 13 bytes: width, height, bit depth 8, colour type, then compression,
    // filter and interlace method, each 0. Colour type 0 is grey, 2 is RGB and 6 is RGBA.
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", be32(width) + be32(height) + std::string{8, static_cast<char>(colourType), 0, 0, 0}) +
           chunk("IDAT", idat) + chunk("IEND", "");
}

// The pixel count is refused on the header, before a pixel is decoded, whatever the bytes per
// pixel; rasters below it decode as before, read a strip of rows at a time.
TEST_F(DecoderTest, RastersPastThePixelLimitAreRefusedOnTheirHeader) {
    // Built from the decoder's own constant, so the expected text follows if the limit is changed.
    // The two sizes below do not follow and must remain above it.
    const std::string limit = "exceeds the limit of " + std::to_string(textures::gdal::MAX_RASTER_PIXELS) + " pixels";
    struct Row {
        std::uint32_t width, height;
        std::uint8_t colourType;
    };
    // 16385 x 16384 is 268451840 pixels of one byte, 20000 x 13422 is 268440000 pixels of four.
    // The 16 bytes of row data would not fill a single row, so the size message can appear only if
    // the check runs before the pixels are read.
    for (const auto& [width, height, colourType] : {Row{16385, 16384, 0}, Row{20000, 13422, 6}}) {
        const auto refused =
            decodeTexture(pngOf(width, height, colourType, std::string(16, '\0')), L"zip:/pack/big.png");
        EXPECT_FALSE(refused.texture);
        EXPECT_EQ(refused.error, "Texture decoder failed to decode zip:/pack/big.png: the raster of " +
                                     std::to_string(width) + " x " + std::to_string(height) + " pixels " + limit);
    }

    // Tall enough for several strips in both row orders: row r holds the value r % 251.
    constexpr std::uint32_t WIDTH = 2048, HEIGHT = 3000;
    std::string rows, topFirst;
    for (std::uint32_t r = 0; r < HEIGHT; ++r) {
        // Each row of a PNG starts with a filter byte, and 0 means the bytes follow unchanged. It
        // belongs to the file alone, so topFirst does not get it.
        rows += '\0';
        // 251 is odd and prime, so the pattern does not line up with strips of a power-of-two
        // height: row 256 holds 5 where row 0 holds 0, and a strip put in the wrong place shows.
        rows += std::string(WIDTH * 3, static_cast<char>(r % 251));
        topFirst += std::string(WIDTH * 3, static_cast<char>(r % 251));
    }
    const std::string png = pngOf(WIDTH, HEIGHT, 2, rows);
    const auto kept = decodeTexture(png, L"zip:/pack/tall.png?flipH=false");
    ASSERT_TRUE(kept.texture) << kept.error;
    // Compared inside EXPECT_TRUE because each string is 2048 * 3 * 3000 = 18432000 bytes, which
    // EXPECT_EQ would try to print on a mismatch.
    EXPECT_TRUE(pixelsOf(*kept.texture) == topFirst);
    const auto flipped = decodeTexture(png, L"zip:/pack/tall.png");
    ASSERT_TRUE(flipped.texture) << flipped.error;
    EXPECT_TRUE(pixelsOf(*flipped.texture) == reversedRows(topFirst, WIDTH * 3));
}

// Even threads decode a good image while odd ones fail on bad data at the same time. A warning or
// error text held in common would turn up in the wrong thread's result.
TEST_F(DecoderTest, EightThreadsEachKeepTheirOwnWarnings) {
    const std::string good = fixtures.bytes("rgb.png");
    const std::string expected = reversedRows(fixtures.gdalPixels("rgb.png"), 15);
    std::vector<std::thread> threads;
    // One slot per thread, sized before the threads start. No two threads write the same string
    // and the vector does not grow, so no lock is needed.
    std::vector<std::string> failures(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Twenty rounds give the threads time to overlap. A later failure replaces an earlier
            // one in the slot, which is enough to fail the test.
            for (int i = 0; i < 20; ++i) {
                if (t % 2 == 0) {
                    const auto d = decodeTexture(good, L"zip:/pack/rgb.png");
                    if (!d.texture || pixelsOf(*d.texture) != expected || !d.warnings.empty())
                        failures[t] = "decode differs: " + d.error;
                } else {
                    const auto d = decodeTexture("not an image", L"zip:/pack/x.png");
                    // The text must be the one GDAL gives for data that no driver accepts. Looking
                    // for it shows that the failing thread received its own message and not an
                    // empty or foreign one.
                    if (d.texture || d.error.find("not recognized") == std::string::npos)
                        failures[t] = "bad data decoded or another thread's text: " + d.error;
                }
            }
        });
    // The slots are read after the joins, and the lambdas refer to locals of this test, so each
    // thread has to end first.
    for (auto& thread : threads)
        thread.join();
    for (const auto& f : failures)
        EXPECT_EQ(f, "");
}

TEST(GDALErrorCapture, FailuresGoToTheErrorTextWarningsToTheCallerButTheSRGBComplaint) {
    Library library;
    testsupport::CapturingLogHandler log;
    std::wstring warnings;
    std::string errors;
    {
        // The block limits the lifetime of the capture. The error text is fetched while it lives;
        // the checks behind the block look at what it leaves once destroyed.
        textures::gdal::GDALErrorCapture capture(warnings);
        CPLError(CE_Warning, CPLE_AppDefined, "libpng: iCCP: known incorrect sRGB profile");
        CPLError(CE_Warning, CPLE_AppDefined, "odd tag");
        CPLError(CE_Failure, CPLE_AppDefined, "broken");
        CPLError(CE_Failure, CPLE_AppDefined, "worse");
        errors = capture.errorText();
    }
    // The sRGB complaint is absent here and appears in the log instead, with the error number 1 of
    // CPLE_AppDefined. The two failures are joined by a line break in the order raised.
    EXPECT_EQ(warnings, L"odd tag");
    EXPECT_EQ(errors, "broken\nworse");
    EXPECT_TRUE(logged(log, L"texture decoder warning detected: 'libpng: iCCP: known incorrect sRGB profile' (1)"));
    // The thread's last GDAL error is cleared as well, so later code that asks for it does not see
    // "worse".
    EXPECT_EQ(CPLGetLastErrorType(), CE_None);
}

TEST(GDALDecoderFactory, FactoriesFollowTheDriversWithoutVirtualRasters) {
    StartedCodecs started;
    std::vector<std::wstring> ids;
    moxx::ExtensionManager::instance()->listDecoderIds(ids);
    const auto has = [&](const std::wstring& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (const wchar_t* id :
         {L"com.vorn.mox.codecs.JPGDecoder", L"com.vorn.mox.codecs.PNGDecoder", L"com.vorn.mox.codecs.TIFDecoder",
          L"com.vorn.mox.codecs.GIFDecoder", L"com.vorn.mox.codecs.BMPDecoder", L"com.vorn.mox.codecs.GRDDecoder"})
        EXPECT_TRUE(has(id)) << narrow(id);
    EXPECT_FALSE(has(L"com.vorn.mox.codecs.VRTDecoder"));
    EXPECT_FALSE(has(L"com.vorn.mox.codecs.KMLDecoder"));

    // The caller owns the returned object and gives it back with destroy(). The pointer is
    // asserted first because the next line uses it.
    const auto* info = mox::createDecoderInfo(L"com.vorn.mox.codecs.JPGDecoder");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getName(), L"JPEG JFIF Image Decoder");
    info->destroy();
    // First registered wins among coinciding identifiers.
    info = mox::createDecoderInfo(L"com.vorn.mox.codecs.GIFDecoder");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getName(), L"Graphics Interchange Format (.gif) Image Decoder");
    info->destroy();
    // GDAL has several drivers for .grd files, so the name shows which of them kept the
    // identifier.
    info = mox::createDecoderInfo(L"com.vorn.mox.codecs.GRDDecoder");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getName(), L"Golden Software ASCII Grid (.grd) Image Decoder");
    info->destroy();
}

TEST(GDALDecoderFactory, ExtensionsAndMimeTypesChooseTheFactory) {
    StartedCodecs started;
    // Builds the factory directly on a driver, without the extension manager. GDALGetDriverByName
    // finds registered drivers only, so the lambda is to be used while started exists.
    const auto accepts = [](const char* driver, const wchar_t* uri) {
        const textures::gdal::GDALDecoderFactory factory(GDALGetDriverByName(driver));
        return factory.canHandleURI(moxx::URI::create(uri));
    };
    EXPECT_TRUE(accepts("JPEG", L"zip:/a/b.jpeg"));
    // The query is not part of the extension: "b.jpga?alphaMaskOffset=4" still counts as .jpga,
    // which belongs to the JPEG driver.
    EXPECT_TRUE(accepts("JPEG", L"zip:/a/b.jpga?alphaMaskOffset=4"));
    EXPECT_TRUE(accepts("GTiff", L"zip:/a/b.tiff"));
    EXPECT_TRUE(accepts("PNG", L"zip:/a/blob.bin#mimetype=image/png"));
    // With an extension that says nothing, the type in the fragment decides, and it has to belong
    // to this very driver: image/jpeg selects the JPEG factory and not the PNG one.
    EXPECT_FALSE(accepts("PNG", L"zip:/a/blob.bin#mimetype=image/jpeg"));
    EXPECT_TRUE(accepts("JPEG", L"zip:/a/blob.bin#mimetype=image/jpeg"));
    EXPECT_FALSE(accepts("GTiff", L"zip:/a/blob.bin#mimetype=image/tiff"));
    // The extension is compared as a whole, so a mere beginning such as png in pngx is not enough.
    EXPECT_FALSE(accepts("PNG", L"zip:/a/b.pngx"));
}

// Neither the path nor a query names a format here; the fragment alone does.
TEST_F(DecoderTest, AMimeTypeStandsInForTheExtension) {
    const auto decoded = decodeTexture(fixtures.bytes("rgb.png"), L"zip:/pack/blob#mimetype=image/png");
    ASSERT_TRUE(decoded.texture) << decoded.error;
    EXPECT_EQ(decoded.texture->getFormat(), Texture::RGB8);
}

TEST(AlphaMaskOffset, ReadsTheQueryStrictly) {
    const auto read = [](const wchar_t* uri) { return textures::readAlphaMaskOffset(*moxx::URI::create(uri)); };
    // 0 stands for "no offset". A missing parameter, an empty value and digits followed by letters
    // all give it, whereas a value without leading digits throws, as the first try block below
    // checks.
    EXPECT_EQ(read(L"zip:/a/b.jpga"), 0u);
    EXPECT_EQ(read(L"zip:/a/b.jpga?alphaMaskOffset="), 0u);
    EXPECT_EQ(read(L"zip:/a/b.jpga?alphaMaskOffset=12abc"), 0u);
    EXPECT_EQ(read(L"zip:/a/b.jpga?alphaMaskOffset=1234"), 1234u);
    try {
        read(L"zip:/a/b.jpga?alphaMaskOffset=abc");
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoull argument");
    }
    try {
        // This is 2 to the power of 64, one more than an unsigned 64-bit integer can hold. The
        // exact message is compared, as for the value without digits.
        read(L"zip:/a/b.jpga?alphaMaskOffset=18446744073709551616");
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoull argument out of range");
    }
}

} // namespace

namespace {

// Truncated and bit-flipped fixtures: every decode ends in a texture or an exception, never in a
// crash or an out-of-bounds access (the sanitizer builds check the latter).
TEST_F(DecoderTest, DamagedFilesDecodeOrFailCleanly) {
    for (const char* name : {"rgb.png", "rgb.jpg", "pal-translucent.png", "u16x3.tif", "geo.tif", "grey-alpha.png"}) {
        const std::string good = fixtures.bytes(name);
        std::vector<std::string> damaged;
        // The cuts leave a single byte, eight bytes (the length of a PNG signature), a third, a
        // half, and all but the last byte.
        for (const std::size_t cut :
             {std::size_t{1}, std::size_t{8}, good.size() / 3, good.size() / 2, good.size() - 1})
            damaged.push_back(good.substr(0, cut));
        // Spreads about 40 changes over the file: 1000 bytes give a step of 25. The minimum of 1
        // matters for files below 40 bytes, where the quotient is 0 and the loop would not
        // advance.
        for (std::size_t at = 0; at < good.size(); at += std::max<std::size_t>(1, good.size() / 40)) {
            std::string flipped = good;
            // XOR with a value other than 0 changes the byte whatever it was, so no copy equals
            // the good file.
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
            damaged.push_back(flipped);
        }
        for (const std::string& bytes : damaged) {
            const auto decoded = decodeTexture(bytes, L"zip:/pack/" + util::StringUtils::toOSWide(name));
            // Either outcome is accepted, but not a mixture: a texture must have exactly the
            // buffer its size and format call for, and a failure must have a text. The product
            // starts from a size_t so that it is not computed in 32 bits.
            if (decoded.texture)
                EXPECT_EQ(decoded.texture->getBufferSize(),
                          std::size_t{decoded.texture->getWidth()} * decoded.texture->getHeight() *
                              Texture::getBytesPerPixel(decoded.texture->getFormat()));
            else
                EXPECT_FALSE(decoded.error.empty());
        }
    }
    // Found by fuzzing: a 43-byte GIF of 30000 x 20000 palette indexes, past the pixel limit.
    static const char GIF[] = "GIF87a\x04\x00\x03\x00\x81\x00\x00"
                              "\xff\x00\x00\x00\xff\x00\x00\x00\xff\x09\x09\x09"
                              ",\x00\x00\x00\x00\x30\x75\x20\x4e\x00"
                              "\x02\x04\x84\x8f\xa9\x0b\x00;";
    // The length is given explicitly because the data contains zero bytes, and 1 is taken off for
    // the terminator the compiler appends.
    const auto bomb = decodeTexture(std::string(GIF, sizeof GIF - 1), L"zip:/pack/bomb.gif");
    EXPECT_FALSE(bomb.texture);
    EXPECT_NE(bomb.error.find("pixels exceeds the limit of"), std::string::npos) << bomb.error;
    // Found by fuzzing: a 590-byte TIFF whose strips declare a block of 2.3 GB that GDAL would
    // allocate before reading a pixel.
    static const char TIFF[] =
        "\x49\x49\x2a\x00\x08\x00\x00\x00\x0a\x00\x00\x01\x04\x00\x01\x00\x00\x00\x04\xff\x0d\x00\x01\x01"
        "\x04\x00\x01\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x11\x01\x04\x00\x01\x00\x00\x00\x8c\x00\x00"
        "\x00\x15\x01\x03\x00\x01\x00\x00\x2c\x03\x00\x00\x16\x01\x00\x04\x00\x00\x02\x7d\x00\x00\x11\x01"
        "\x04\x00\x01\x00\x00\x00\x8c\x00\x00\x00\x15\x01\x03\x00\x01\x00\x00\x00\x58\x50\x4d\x03\x00\x00"
        "\x70\x61\x73\x73\x77\x6f\x72\x64\x3d\x03\x00\x00\x00\x05\x88\x02\xff\xd8\xff\xe0\x00\x10\x4a\x46"
        "\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43\x00\x06\x04\x05\x06\x05\x04\x06"
        "\x06\x05\x06\x07\x07\x06\x08\x0a\x10\x0a\x0a\x09\x09\x0a\x14\x0e\x0f\x0c\x10\x17\x14\x18\x18\x17"
        "\x14\x16\x16\x1a\x1d\x17\x01\x04\x00\x01\x00\x00\x00\x24\x00\x00\x00\x1c\x01\x03\x00\x01\x00\x00"
        "\x00\x01\x00\x00\x00\x00\x00\x00\x00\x08\x00\x08\x00\x08\x00\x00\x07\x0e\x15\x1c\x23\x2a\x31\x37"
        "\x3f\x46\x4d\x54\x5b\x62\x69\x70\x77\x7e\x85\x8c\x93\x9a\x25\x1f\x1a\x1b\x23\x1c\x16\x16\x20\x2c"
        "\x20\x23\x26\x27\x29\x2a\x29\x19\x1f\x2d\x30\x2d\x28\x30\x25\x28\x29\x28\xff\xdb\x00\x43\x01\x07"
        "\x07\x07\x0a\x08\x0a\x13\x0a\x0a\x13\x28\x1a\x16\x1a\x28\x28\x28\x28\x28\x28\xa1\xa8\xaf\xb6\xbd"
        "\xc4\xcb\xd2\x00\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x00\x00\x03\x00\x00"
        "\x16\x00\x16\x01\x04\x00\x27\x01\x00\xd7\xff\x03\x00\x00\x00\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2"
        "\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2"
        "\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\xe2\x00"
        "\x17\x01\x04\x00\x01\x00\x00\x00\x24\x00\x00\x00\x1c\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00"
        "\x00\x00\x00\x00\x08\x00\x08\x00\x08\x00\x00\x07\x0e\x15\x1c\x23\x2a\x31\x37\x3f\x46\x4d\x54\x5b"
        "\x62\x69\x70\x77\x7e\x85\x8c\x93\x9a\xa1\xa8\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x00\xd9"
        "\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\xff\xc0\x00\x11\x08\x00"
        "\x03\x00\x04\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00\x1f\x00\x00\x01\x05\x01\x01\x01"
        "\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xc4"
        "\x00\xb5\x10\x00\x02\x01\x03\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7d\x01\x02\x03\x00\x04"
        "\x11\x05\x12\x21\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xa1\x08\x23\x42\xb1\xc1\x15"
        "\x52\xd1\xf0\x24\x33\x62\x72\x82\xe0\xe7\x09\x0a\xee\x16";
    const auto blocks = decodeTexture(std::string(TIFF, sizeof TIFF - 1), L"zip:/pack/blocks.tif");
    EXPECT_FALSE(blocks.texture);
    // A different message from that of the pixel limit: this file is stopped by the size of its
    // blocks.
    EXPECT_NE(blocks.error.find("blocks exceed the texture size limit"), std::string::npos) << blocks.error;
    // JPGA whose trailer and plane are garbage.
    const std::string jpeg = fixtures.bytes("jpga-part.jpg");
    // The JPEG part is intact and only the nine bytes behind it are unusable, so the colours are
    // delivered with a warning instead of an exception.
    const auto d = decodeTexture(jpeg + std::string(9, '\x7f'),
                                 L"zip:/pack/x.jpga?alphaMaskOffset=" + std::to_wstring(jpeg.size()));
    ASSERT_TRUE(d.texture) << d.error;
    EXPECT_NE(d.warnings.find(L"is damaged"), std::wstring::npos);
}

} // namespace
