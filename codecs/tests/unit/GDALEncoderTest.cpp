/*
 * Encodes small textures with the GDAL-based PNG, JPEG, TIFF and RAW encoders into a temporary
 * folder and checks the files that come out. The fixture starts the codecs, owns the folder and
 * wraps option building, encoder construction and the encode call in one helper. Results are read
 * back as raw bytes, as decoded pixels or through outside tools. Tests that need several textures
 * or other callbacks build the encoder by hand.
 */
#include "EncoderSupport.h"
#include "TextureSupport.h"

#include "mox/OutputCallbacks.h"
#include "moxx/StatusException.h"
#include "moxx/URIUtils.h"
#include "testsupport/CapturingLogHandler.h"
#include "textures/gdal/GDALEncoder.h"
#include "textures/gdal/GDALTextureDecoder.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

using namespace codecstest;
using moxx::Texture;
using Set = std::function<void(mox::AttributeMapBuilder&)>;

// Gives repeatable bytes that differ by seed, so swapped rows, channels or textures show up in a
// comparison. With seed 1, byte 7 is 259 + 11 + 5 = 275, which the mask cuts to 19.
std::string pattern(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 37 + seed * 11 + (i / 7) * 5) & 0xff);
    return out;
}

// Georeferencing, scaling and units on a texture.
void geoMetadata(moxx::TextureBuilder& builder) {
    // No-data, offset and scale hold three entries even for the one-channel textures used below;
    // there the first entry is the one that shows up in the results.
    builder.setFloatArray(Texture::METADATA_KEY_GEOTRANSFORM, {10.0, 2.0, 0.0, 20.0, 0.0, -2.0});
    builder.setFloatArray(Texture::METADATA_KEY_NODATAVALUE, {-1.0, -1.0, -1.0});
    builder.setFloatArray(Texture::METADATA_KEY_OFFSET, {0.5, 0, 0});
    builder.setFloatArray(Texture::METADATA_KEY_SCALE, {2.0, 1, 1});
    builder.setString(Texture::METADATA_KEY_UNIT, L"m;");
}

// Members are initialised in the order they are declared, so folder has to stay ahead of files and
// out, which both refer to it.
struct EncoderTest : ::testing::Test {
    StartedCodecs started;
    TextureOutputFolder folder;
    mox::FileOutputCallbacks* files = folder.files;
    const testsupport::TempDir& out = folder.dir;

    template <typename E> void encode(const std::shared_ptr<Texture>& t, const Set& set, const wchar_t* name) {
        BuilderPtr b(mox::AttributeMapBuilder::create());
        b->setString(L"textureName", name);
        // A nullptr argument becomes an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (set)
            set(*b);
        // The encoder is given a raw pointer to the options. Being declared after them, it is also
        // destroyed before them.
        const MapPtr options(b->createAttributeMap());
        E encoder(L"com.vorn.mox.codecs.TestEncoder", options.get(), files);
        encoder.encode({t});
    }
    std::filesystem::path file(const char* name) const { return folder.path(name); }
    std::string bytes(const char* name) const { return folder.bytes(name); }
};

const Set flipped = [](mox::AttributeMapBuilder& b) { b.setBool(L"textureFlipH", true); };

TEST_F(EncoderTest, CopiesTheSourceWhenSizeAndRowOrderFitElseReencodes) {
    TextureFixtures fixtures;
    const std::string png = fixtures.bytes("rgb.png");
    const std::string filePixels = fixtures.gdalPixels("rgb.png");
    // The decoded texture holds the file's rows in reverse. The flip option restores file order,
    // and with size and extension also matching, the source bytes can be written out as they are.
    const auto texture = decodedTexture(png, L".png", L"");
    encode<GDAL::PNGEncoder>(texture, flipped, L"copy.png");
    EXPECT_EQ(bytes("copy.png"), png);
    // Without the flip the rows are written in the texture's order: the file's rows reversed.
    encode<GDAL::PNGEncoder>(texture, nullptr, L"reversed.png");
    EXPECT_NE(bytes("reversed.png"), png);
    EXPECT_EQ(TextureFixtures::pixelsOf(file("reversed.png")), reversedRows(filePixels, 15));
    // Extensions compare exactly: an upper-case source is re-encoded, in file order.
    encode<GDAL::PNGEncoder>(decodedTexture(png, L".PNG", L""), flipped, L"upper.png");
    EXPECT_NE(bytes("upper.png"), png);
    EXPECT_EQ(TextureFixtures::pixelsOf(file("upper.png")), filePixels);
    EXPECT_EQ(testsupport::runCommand("pngcheck -q " + testsupport::shellQuote(file("upper.png").string())).exitCode,
              0);
    // A JPGA source copied as JPEG keeps only its JPEG part.
    const std::string jpga = fixtures.bytes("rgb.jpga");
    const std::string jpeg = fixtures.bytes("jpga-part.jpg");
    // The offset passed here equals the length of the JPEG part, so it marks where the copy has to
    // stop.
    encode<GDAL::JPGEncoder>(decodedTexture(jpga, L".jpga", L"alphaMaskOffset=" + std::to_wstring(jpeg.size())),
                             flipped, L"cut.jpg");
    EXPECT_EQ(bytes("cut.jpg"), jpeg);
}

TEST_F(EncoderTest, Base64WritesADataURIOfTheEncodedImage) {
    const std::string pixels = pattern(4 * 3 * 4, 1);
    encode<GDAL::PNGEncoder>(
        madeTexture(4, 3, Texture::RGBA8, pixels), [](auto& b) { b.setBool(L"textureBase64", true); }, L"b64.png");
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test.
    EXPECT_EQ(bytes("b64.png").rfind("data:image/png;base64,", 0), 0u);
    // The output is text despite its .png name, so it is turned into a real image under a second
    // name before its pixels are read.
    const auto image = file("b64.png.decoded");
    TextureFixtures::convert("datauri", file("b64.png"), image);
    EXPECT_EQ(TextureFixtures::pixelsOf(image), pixels);
}

TEST_F(EncoderTest, TargetSizesFollowFixedScaledAndMaximumSizes) {
    const auto texture = madeTexture(1024, 512, Texture::GREY8, pattern(1024 * 512, 2));
    const std::int32_t fixed[2] = {300, 200};
    struct Case {
        const wchar_t* name;
        Set set;
        const char* info;
    };
    // From 1024 x 512, a maximum of 256 divides both sides by 4 and gives 256 x 128, keeping the
    // proportions. The factor 0.5 gives 512 x 256. Fixed dimensions win over a maximum of 16 set
    // alongside them, and they may change the proportions.
    const Case cases[] = {
        {L"max.png", [](auto& b) { b.setInt(L"textureMaxDimension", 256); }, "PNG 256 128 1 Byte\n"},
        {L"half.png", [](auto& b) { b.setFloat(L"textureScalingFactor", 0.5); }, "PNG 512 256 1 Byte\n"},
        {L"fixed.png",
         [&](auto& b) {
             b.setIntArray(L"textureFixedDimensions", fixed, 2);
             b.setInt(L"textureMaxDimension", 16);
         },
         "PNG 300 200 1 Byte\n"},
    };
    for (const Case& c : cases) {
        encode<GDAL::PNGEncoder>(texture, c.set, c.name);
        EXPECT_EQ(TextureFixtures::ask("info", out.path() / c.name), c.info) << narrow(c.name);
    }
    // Created after the loop, so it does not pick up messages from the three cases above.
    testsupport::CapturingLogHandler log;
    encode<GDAL::PNGEncoder>(
        madeTexture(1, 4, Texture::GREY8, "abcd"), [](auto& b) { b.setFloat(L"textureScalingFactor", 0.1); },
        L"zero.png");
    // A factor of 0.1 turns 1 x 4 into 0.1 x 0.4, which leaves no whole pixel. The texture keeps
    // its size and a message is logged instead of the encode failing.
    EXPECT_EQ(TextureFixtures::ask("info", file("zero.png")), "PNG 1 4 1 Byte\n");
    EXPECT_TRUE(loggedStart(log, L"texture scaling ignored (at least one dimension would have been zero)"));
}

TEST_F(EncoderTest, QualityAndCompressionReachTheDrivers) {
    // The same texture is used for all four files, so differences between them come from the
    // options alone.
    const auto texture = madeTexture(32, 32, Texture::RGB8, pattern(32 * 32 * 3, 3));
    encode<GDAL::JPGEncoder>(
        texture, [](auto& b) { b.setFloat(L"textureQuality", 0.05); }, L"q10.jpg");
    encode<GDAL::JPGEncoder>(
        texture, [](auto& b) { b.setFloat(L"textureQuality", 1.0); }, L"q100.jpg");
    // libjpeg scales the base table by quality: 16 * 5000 / 10 / 100 at 10, 1 at 100.
    EXPECT_EQ(TextureFixtures::ask("jpegq", file("q10.jpg")), "80\n");
    EXPECT_EQ(TextureFixtures::ask("jpegq", file("q100.jpg")), "1\n");
    encode<GDAL::PNGEncoder>(
        texture, [](auto& b) { b.setInt(L"textureCompression", 1); }, L"z1.png");
    encode<GDAL::PNGEncoder>(
        texture, [](auto& b) { b.setInt(L"textureCompression", 12); }, L"z9.png");
    // A zlib header has just two bits for the level: 0 covers level 1 and 3 covers levels 7 to 9.
    // The request for 12 lies above zlib's maximum of 9 and still yields a file in the top class.
    EXPECT_EQ(TextureFixtures::ask("zlevel", file("z1.png")), "0\n");
    EXPECT_EQ(TextureFixtures::ask("zlevel", file("z9.png")), "3\n");
}

TEST_F(EncoderTest, JPEGTakesThreeColourChannelsOrTheHighBytes) {
    testsupport::CapturingLogHandler log;
    encode<GDAL::JPGEncoder>(madeTexture(8, 8, Texture::RGBA8, std::string(8 * 8 * 4, '\x80')), nullptr, L"rgba.jpg");
    EXPECT_EQ(TextureFixtures::ask("info", file("rgba.jpg")), "JPEG 8 8 3 Byte\n");
    EXPECT_TRUE(logged(log, L"JPG encoder: ignoring texture channels other than the first 3."));
    // The low bytes run from 0 to 63 while the high byte stays the same. Taking the high bytes
    // therefore gives a uniform image, which has no detail for JPEG to lose and can be compared
    // exactly.
    std::string grey16;
    for (int i = 0; i < 64; ++i) {
        const std::uint16_t v = static_cast<std::uint16_t>(0x9000 + i); // high byte 0x90 everywhere
        grey16.append(reinterpret_cast<const char*>(&v), 2);
    }
    encode<GDAL::JPGEncoder>(madeTexture(8, 8, Texture::GREY16, grey16), nullptr, L"grey16.jpg");
    EXPECT_EQ(TextureFixtures::ask("info", file("grey16.jpg")), "JPEG 8 8 1 Byte\n");
    EXPECT_EQ(TextureFixtures::pixelsOf(file("grey16.jpg")), std::string(64, '\x90'));
}

TEST_F(EncoderTest, FloatsWithoutARangeBecomeZeroBytes) {
    // All equal but one NaN: no range to scale over, and NaN is no number to cast.
    const float values[4] = {5.0f, 5.0f, std::nanf(""), 5.0f};
    encode<GDAL::PNGEncoder>(
        madeTexture(2, 2, Texture::FLOAT32, std::string(reinterpret_cast<const char*>(values), 16)), nullptr,
        L"flat.png");
    EXPECT_EQ(TextureFixtures::pixelsOf(file("flat.png")), std::string(4, '\0'));
    // A no-data sample stays out of the range and is written as 0.
    const float ramp[4] = {-1.0f, 0.0f, 10.0f, 20.0f};
    encode<GDAL::PNGEncoder>(
        madeTexture(2, 2, Texture::FLOAT32, std::string(reinterpret_cast<const char*>(ramp), 16), nullptr, geoMetadata),
        nullptr, L"ramp.png");
    // With -1 left out, the range is 0 to 20. Then 0 becomes 0, 10 becomes 127.5 cut to 0x7f, and
    // 20 becomes 0xff. The explicit length 4 is needed because the literal starts with a zero
    // byte.
    EXPECT_EQ(TextureFixtures::pixelsOf(file("ramp.png")), std::string("\x00\x00\x7f\xff", 4));
}

TEST_F(EncoderTest, TIFFKeepsFloatsAndMetadata) {
    // The values reach far outside 0 to 1 and include -1, the no-data value, so any scaling or
    // masking on the way to the file would change the pixels.
    const float values[6] = {-1.0f, 0.25f, 3.5f, 1e6f, -7.0f, 2.0f};
    const std::string pixels(reinterpret_cast<const char*>(values), sizeof values);
    encode<GDAL::TIFFEncoder>(madeTexture(3, 2, Texture::FLOAT32, pixels, nullptr, geoMetadata), nullptr, L"float.tif");
    EXPECT_EQ(TextureFixtures::ask("info", file("float.tif")), "GTiff 3 2 1 Float32\n");
    EXPECT_EQ(TextureFixtures::pixelsOf(file("float.tif")), pixels);
    const auto info =
        testsupport::runCommand("gdalinfo -json " + testsupport::shellQuote(file("float.tif").string())).output;
    // The unit was set as "m;" and is expected without the semicolon. The geotransform fragment
    // also depends on the line breaks and indentation of gdalinfo's JSON.
    for (const char* fragment :
         {"\"geoTransform\":[\n    10.0,\n    2.0,\n    0.0,\n    20.0,\n    0.0,\n    -2.0\n  ]",
          "\"noDataValue\":-1.0", "\"unit\":\"m\"", "\"offset\":0.5", "\"scale\":2.0"})
        EXPECT_NE(info.find(fragment), std::string::npos) << fragment << "\n" << info;
}

TEST_F(EncoderTest, PNGTIFFAndRAWRoundTripPixelExact) {
    const std::string rgba = pattern(5 * 3 * 4, 4);
    encode<GDAL::PNGEncoder>(madeTexture(5, 3, Texture::RGBA8, rgba), nullptr, L"rgba.png");
    EXPECT_EQ(TextureFixtures::pixelsOf(file("rgba.png")), rgba);
    const std::string rgb = pattern(5 * 3 * 3, 5);
    encode<GDAL::TIFFEncoder>(madeTexture(5, 3, Texture::RGB8, rgb), flipped, L"rgb.tif");
    // A row is 5 pixels of 3 bytes, hence 15. This texture did not come from a file, so the flip
    // simply reverses the rows it was given.
    EXPECT_EQ(TextureFixtures::pixelsOf(file("rgb.tif")), reversedRows(rgb, 15));
    encode<GDAL::RAWEncoder>(madeTexture(5, 3, Texture::RGB8, rgb), nullptr, L"rgb.mem");
    EXPECT_EQ(bytes("rgb.mem"), rgb);
    // One byte per channel for 16-bit and float textures too.
    encode<GDAL::RAWEncoder>(madeTexture(5, 3, Texture::GREY16, std::string(30, '\x01')), nullptr, L"g16.mem");
    // The input has 30 bytes for 15 pixels, and the 60-byte float texture below also has 15. Both
    // shrink to one byte per pixel.
    EXPECT_EQ(bytes("g16.mem").size(), 15u);
    encode<GDAL::RAWEncoder>(madeTexture(5, 3, Texture::FLOAT32, std::string(60, '\0')), nullptr, L"f.mem");
    EXPECT_EQ(bytes("f.mem"), std::string(15, '\0'));
}

TEST_F(EncoderTest, NullContentsAndOversizedTargetsAreIllegalValuesWithNothingWritten) {
    // Returns the status of a thrown StatusException, or 0 when the call returns normally. Other
    // exception types pass through and fail the test.
    const auto status = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const moxx::StatusException& e) {
            return static_cast<int>(e.getStatus());
        }
        return 0;
    };
    const auto good = madeTexture(2, 2, Texture::GREY8, "abcd");
    EXPECT_EQ(status([&] {
                  BuilderPtr b(mox::AttributeMapBuilder::create());
                  const MapPtr options(b->createAttributeMap());
                  GDAL::RAWEncoder encoder(L"raw", options.get(), files);
                  // The valid texture comes first, yet it must not be written either: the folder
                  // check at the end covers all three calls.
                  encoder.encode({good, nullptr});
              }),
              mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(status([&] { encode<GDAL::PNGEncoder>(nullptr, nullptr, L"null.png"); }), mox::STATUS_ILLEGAL_VALUE);
    // 50000 x 50000 is 2.5 billion pixels, more than a signed 32-bit integer can hold. The source
    // has just four, so the target size alone causes the refusal.
    const std::int32_t huge[2] = {50000, 50000};
    EXPECT_EQ(status([&] {
                  encode<GDAL::TIFFEncoder>(
                      good, [&](auto& b) { b.setIntArray(L"textureFixedDimensions", huge, 2); }, L"huge.tif");
              }),
              mox::STATUS_ILLEGAL_VALUE);
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(EncoderTest, ExistingFilesAreSkippedOnBothPaths) {
    TextureFixtures fixtures;
    const std::string png = fixtures.bytes("rgb.png");
    testsupport::writeFileBytes(file("taken.png"), "old", 3);
    // The flip makes the first encode eligible for copying the source unchanged; without it, both
    // calls would take the re-encoding path.
    const Set skip = [](auto& b) {
        b.setBool(L"textureFlipH", true);
        b.setString(L"existingFiles", L"SKIP");
    };
    testsupport::CapturingLogHandler log;
    encode<GDAL::PNGEncoder>(decodedTexture(png, L".png", L""), skip, L"taken.png");         // the copy path
    encode<GDAL::PNGEncoder>(madeTexture(2, 2, Texture::GREY8, "abcd"), skip, L"taken.png"); // the GDAL path
    EXPECT_EQ(bytes("taken.png"), "old");
    // Each skipped file logs one message, so a second message shows that the other path also
    // noticed the existing file.
    EXPECT_EQ(log.messages().size(), 2u);
}

// Output callbacks that refuse every write.
class RefusingOutput : public RecordingOutput {
public:
    // The other callbacks keep the base class behaviour, so closes still counts after a write has
    // been refused.
    mox::Status write(std::uint64_t, const std::uint8_t*, std::size_t) override {
        return mox::STATUS_FILE_WRITE_FAILED;
    }
};

TEST_F(EncoderTest, ARefusedWriteClosesAndThrowsTheStatus) {
    RefusingOutput refusing;
    BuilderPtr b(mox::AttributeMapBuilder::create());
    const MapPtr options(b->createAttributeMap());
    GDAL::PNGEncoder encoder(L"png", options.get(), &refusing);
    try {
        encoder.encode({madeTexture(2, 2, Texture::GREY8, "abcd")});
        // Reached only if encode returns normally. Without it, a swallowed write error would slip
        // past the status check in the handler.
        ADD_FAILURE() << "no throw";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_FILE_WRITE_FAILED);
    }
    // The output has to be closed exactly once even though the encode ends in an exception.
    EXPECT_EQ(refusing.closes, 1u);
}

TEST_F(EncoderTest, EightThreadsEncodeAtOnce) {
    // Both vectors are filled before the first thread starts and are only read afterwards, so the
    // threads can share them without a lock.
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<std::string> pixels;
    for (unsigned t = 0; t < 8; ++t) {
        pixels.push_back(pattern(16 * 8 * 3, t));
        textures.push_back(madeTexture(16, 8, Texture::RGB8, pixels.back()));
    }
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing t while threads run. Every
    // thread writes five files named after its index and round, t0_0.png to t7_4.png, so no two
    // threads share a name, though all use the same callbacks object.
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                encode<GDAL::PNGEncoder>(textures[t], nullptr,
                                         (L"t" + std::to_wstring(t) + L"_" + std::to_wstring(i) + L".png").c_str());
        });
    // Joining makes sure the files are finished before they are read. It is also required because
    // destroying a joinable std::thread ends the program.
    for (auto& thread : threads)
        thread.join();
    // Compares the last file of each thread. The seeds differ, so pixels mixed up between threads
    // would not match.
    for (unsigned t = 0; t < 8; ++t)
        EXPECT_EQ(TextureFixtures::pixelsOf(out.path() / ("t" + std::to_string(t) + "_4.png")), pixels[t]) << t;
}

} // namespace
