/*
 * Checks the options of the texture encoders at three stages: the keys and texts their infos
 * declare, the map that comes out of validation, and the values the readers take from a map.
 * Validation repairs a few values and keeps numbers that are out of range, so the readers have to
 * clamp; the tests look at the same map both ways to pin that division. The last test builds its
 * maps with the builder alone, so the readers meet unvalidated and missing values.
 */
#include "EncoderSupport.h"

#include "textures/TextureEncoderOptions.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;
namespace opts = TextureEncoderOptions;

// The tests pick encoders by index, and the expected key lists below follow the same order: 0 JPG,
// 1 PNG, 2 TIFF, 3 RAW.
const wchar_t* const TEXTURE_ENCODERS[] = {L"com.vorn.mox.codecs.JPGEncoder", L"com.vorn.mox.codecs.PNGEncoder",
                                           L"com.vorn.mox.codecs.TIFFEncoder", L"com.vorn.mox.codecs.RAWEncoder"};

// Copies the keys into strings of its own before the info is destroyed, so the result does not
// depend on the info's lifetime.
std::vector<std::wstring> defaultKeys(const wchar_t* id) {
    const mox::EncoderInfo* info = mox::createEncoderInfo(id);
    std::size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    std::vector<std::wstring> out(keys, keys + count);
    info->destroy();
    return out;
}

std::string xmlOf(const wchar_t* id) {
    const mox::EncoderInfo* info = mox::createEncoderInfo(id);
    const std::string xml = moxx::MOXUtils::objectToXML(info);
    info->destroy();
    return xml;
}

TEST(TextureEncoderOptions, TheFourInfosDeclareTheirKeysAndTexts) {
    StartedCodecs started;
    const std::vector<std::wstring> common = {L"textureName",          L"textureMaxDimension",
                                              L"textureScalingFactor", L"textureFixedDimensions",
                                              L"textureBase64",        L"textureFlipH"};
    // Builds a full expected list from the shared keys, the encoder's own and existingFiles. It is
    // sorted, as the declared keys are below, so their order does not matter, while a missing,
    // extra or doubled key still fails.
    auto with = [&](std::vector<std::wstring> extra) {
        std::vector<std::wstring> keys = common;
        keys.insert(keys.end(), extra.begin(), extra.end());
        keys.emplace_back(L"existingFiles");
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const std::vector<std::vector<std::wstring>> expected = {with({L"textureQuality", L"forceJFIFHeaders"}),
                                                             with({L"textureCompression"}), with({}), with({})};
    for (std::size_t i = 0; i < 4; ++i) {
        auto keys = defaultKeys(TEXTURE_ENCODERS[i]);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, expected[i]) << narrow(TEXTURE_ENCODERS[i]);
    }
    const std::string jpg = xmlOf(TEXTURE_ENCODERS[0]);
    for (const char* fragment : {"JPEG Encoder", "Encodes images and textures into the JPEG format.", ".jpg;.jpeg;",
                                 "JPG image quality factor.", "Creates a JFIF Header and removes any EXIF header.",
                                 "Texture Settings", "Advanced Settings", "16100", "15125", "7100"})
        EXPECT_NE(jpg.find(fragment), std::string::npos) << fragment;
    const std::string png = xmlOf(TEXTURE_ENCODERS[1]);
    EXPECT_NE(png.find("PNG Image Compression"), std::string::npos);
    // The quality option belongs to the JPEG encoder alone and must not leak into another
    // encoder's info.
    EXPECT_EQ(png.find("JPG Quality"), std::string::npos);
    EXPECT_NE(xmlOf(TEXTURE_ENCODERS[3]).find("Stores the uncompressed image as data blob."), std::string::npos);
}

TEST(TextureOptionsValidator, CorrectsOnlyWhatItMustAndLeavesRangesToTheEncoders) {
    StartedCodecs started;
    const auto validated = [](const wchar_t* id, const std::function<void(mox::AttributeMapBuilder&)>& set) {
        return encoderOptions(id, set);
    };
    // An empty name is replaced by "texture" with the extension of the encoder, so the PNG and RAW
    // encoders give different defaults. The map is a temporary that lives until the comparison of
    // the returned pointer is done.
    EXPECT_STREQ(
        validated(TEXTURE_ENCODERS[1], [](auto& b) { b.setString(L"textureName", L""); })->getString(L"textureName"),
        L"texture.png");
    EXPECT_STREQ(
        validated(TEXTURE_ENCODERS[3], [](auto& b) { b.setString(L"textureName", L""); })->getString(L"textureName"),
        L"texture.mem");
    EXPECT_EQ(validated(TEXTURE_ENCODERS[2], [](auto& b) { b.setInt(L"textureMaxDimension", -5); })
                  ->getInt(L"textureMaxDimension"),
              0);
    struct FixedCase {
        std::vector<std::int32_t> requested;
        std::vector<std::int32_t> validated;
    };
    // A negative entry becomes 0 and its neighbour stays, so {-10, 64} gives {0, 64}. An array
    // that does not have exactly two entries is replaced as a whole by {0, 0}.
    for (const FixedCase& c :
         {FixedCase{{-10, 64}, {0, 64}}, FixedCase{{64, 64, 64}, {0, 0}}, FixedCase{{64}, {0, 0}}}) {
        const MapPtr m = validated(TEXTURE_ENCODERS[0], [&](auto& b) {
            b.setIntArray(L"textureFixedDimensions", c.requested.data(), c.requested.size());
        });
        std::size_t n = 0;
        const std::int32_t* v = m->getIntArray(L"textureFixedDimensions", &n);
        EXPECT_EQ(std::vector<std::int32_t>(v, v + n), c.validated);
    }
    const MapPtr ranges = validated(TEXTURE_ENCODERS[0], [](auto& b) {
        b.setFloat(L"textureScalingFactor", 3.0);
        b.setFloat(L"textureQuality", 5.0);
    });
    // The map still holds 3.0 and 5.0 after validation; only the readers bring them down to 1.0.
    // Code that takes these values straight from the map would miss the limit.
    EXPECT_EQ(ranges->getFloat(L"textureScalingFactor"), 3.0);
    EXPECT_EQ(ranges->getFloat(L"textureQuality"), 5.0);
    EXPECT_EQ(opts::readScalingFactor(ranges.get()), 1.0);
    EXPECT_EQ(opts::readQuality(ranges.get()), 1.0);
    // A value of the wrong type also survives validation, and the reader answers with 1.0 instead
    // of failing.
    const MapPtr mistyped = validated(TEXTURE_ENCODERS[0], [](auto& b) { b.setString(L"textureQuality", L"high"); });
    EXPECT_STREQ(mistyped->getString(L"textureQuality"), L"high");
    EXPECT_EQ(opts::readQuality(mistyped.get()), 1.0);
    const MapPtr compression = validated(TEXTURE_ENCODERS[1], [](auto& b) { b.setInt(L"textureCompression", 42); });
    EXPECT_EQ(compression->getInt(L"textureCompression"), 42);
    EXPECT_EQ(opts::readCompression(compression.get()), 9);
}

TEST(TextureEncoderOptions, ReadersClampAndByteCopyNeedsAnUntouchedSize) {
    Library library;
    // The builder is released when the lambda returns; the caller owns the finished map, which
    // here lives just as long as the expression that reads it.
    const auto map = [](const std::function<void(mox::AttributeMapBuilder&)>& set) {
        BuilderPtr b(mox::AttributeMapBuilder::create());
        set(*b);
        return MapPtr(b->createAttributeMap());
    };
    // The lower ends of the ranges: 0.01 and 0.05 are raised to 0.1, and compression 0 to 1. The
    // upper ends, 1.0 and 9, are checked in the test above.
    EXPECT_EQ(opts::readScalingFactor(map([](auto& b) { b.setFloat(L"textureScalingFactor", 0.01); }).get()), 0.1);
    EXPECT_EQ(opts::readQuality(map([](auto& b) { b.setFloat(L"textureQuality", 0.05); }).get()), 0.1);
    EXPECT_EQ(opts::readCompression(map([](auto& b) { b.setInt(L"textureCompression", 0); }).get()), 1);
    // Without a name the general reader gives a placeholder extension, while the JPG reader fills
    // its output argument with a usable file name.
    EXPECT_EQ(opts::readTextureName(map([](auto&) {}).get()), L"texture.ext");
    std::wstring jpgName;
    opts::readJPGTextureName(map([](auto&) {}).get(), jpgName);
    EXPECT_EQ(jpgName, L"texture.jpg");

    EXPECT_FALSE(opts::allowsByteCopy(map([](auto& b) { b.setFloat(L"textureScalingFactor", 0.99); }).get()));
    // The value counts, not the presence of the key: an explicit 1.0 changes nothing about the
    // image, so the bytes may still be copied.
    EXPECT_TRUE(opts::allowsByteCopy(map([](auto& b) { b.setFloat(L"textureScalingFactor", 1.0); }).get()));
    EXPECT_FALSE(opts::allowsByteCopy(map([](auto& b) { b.setBool(L"textureBase64", true); }).get()));
    EXPECT_FALSE(opts::allowsByteCopy(map([](auto& b) { b.setInt(L"textureMaxDimension", 64); }).get()));
    const std::int32_t fixed[2] = {8, 8};
    EXPECT_FALSE(opts::allowsByteCopy(map([&](auto& b) { b.setIntArray(L"textureFixedDimensions", fixed, 2); }).get()));
    // A fixed size rules out the copy only when both entries are set; with one of them 0 it is
    // ignored.
    const std::int32_t halfFixed[2] = {0, 8};
    EXPECT_TRUE(
        opts::allowsByteCopy(map([&](auto& b) { b.setIntArray(L"textureFixedDimensions", halfFixed, 2); }).get()));
}

} // namespace
