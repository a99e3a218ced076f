/*
 * Checks when the JPEG encoder rewrites a texture's source JPEG losslessly and when it encodes the
 * pixels anew. The fixture decodes JPEG bytes into a texture whose memory URI leads back to them,
 * encodes that texture into a temporary folder and returns the file's path. The tests tell the two
 * routes apart by the quantisation reported for the file and by comparing pixels with the source
 * or with jpegtran's flip. The last test calls the JPEG functions directly with input they must
 * refuse.
 */
#include "EncoderSupport.h"
#include "TextureSupport.h"

#include "mox/OutputCallbacks.h"
#include "moxx/URIUtils.h"
#include "textures/gdal/GDALEncoder.h"
#include "textures/gdal/GDALTextureDecoder.h"
#include "textures/jpeg/LosslessJPEG.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <list>

namespace {

using namespace codecstest;
using moxx::Texture;
using Set = std::function<void(mox::AttributeMapBuilder&)>;

struct LosslessTest : ::testing::Test {
    StartedCodecs started;
    TextureFixtures fixtures;
    TextureOutputFolder folder;
    mox::FileOutputCallbacks* files = folder.files;
    const testsupport::TempDir& out = folder.dir;
    // A list never moves its elements, so the address in an earlier texture's URI stays valid as
    // more are added. A vector would move the strings when it grows.
    std::list<std::string> keepAlive; // the bytes behind the textures' memory URIs

    // The texture of a JPEG's bytes, decoded with the default row order (last row first).
    std::shared_ptr<Texture> decoded(const std::string& bytes, const std::wstring& extension = L".jpg",
                                     const std::wstring& query = L"") {
        // The copy lets callers pass a temporary: the URI is made from the stored string and not
        // from the argument.
        keepAlive.push_back(bytes);
        return decodedTexture(keepAlive.back(), extension, query);
    }

    std::filesystem::path encode(const std::shared_ptr<Texture>& texture, const Set& set, const char* name) {
        BuilderPtr b(mox::AttributeMapBuilder::create());
        b->setString(L"textureName", util::StringUtils::toOSWide(name).c_str());
        // Passing nullptr gives an empty function, and calling that would throw. Such a test runs
        // with the texture name as its only option.
        if (set)
            set(*b);
        const MapPtr options(b->createAttributeMap());
        GDAL::JPGEncoder encoder(L"com.vorn.mox.codecs.JPGEncoder", options.get(), files);
        encoder.encode({texture});
        return out.path() / name;
    }

    // jpegtran's own perfect vertical flip.
    std::filesystem::path jpegtranFlip(const std::filesystem::path& source) {
        // The source's name is kept in front, as in yuv420.jpg.jpegtran.jpg, so the result does
        // not overwrite a file the encoder wrote.
        const auto flipped = out.path() / (source.filename().string() + ".jpegtran.jpg");
        // With -perfect jpegtran fails instead of leaving edge blocks untransformed, so exit code
        // 0 also confirms that the image can be flipped without loss.
        const auto result = testsupport::runCommand("jpegtran -flip vertical -perfect -copy all " +
                                                    testsupport::shellQuote(source.string()) + " > " +
                                                    testsupport::shellQuote(flipped.string()));
        EXPECT_EQ(result.exitCode, 0);
        return flipped;
    }

    static std::string bytesOf(const std::filesystem::path& file) {
        const auto data = testsupport::readFileBytes(file);
        return std::string(data.begin(), data.end());
    }
};

TEST_F(LosslessTest, AFlipOfWholeIMCURowsEqualsJpegtransFlip) {
    // Decoded last row first and written without the flip option: the file's rows reversed.
    const auto written = encode(decoded(fixtures.bytes("yuv420.jpg")), nullptr, "flipped.jpg");
    // The source has 48 rows, three whole iMCU rows of 16, so the flip can be done on the
    // coefficients. Encoding the decoded pixels again would not give exactly these pixels.
    EXPECT_EQ(TextureFixtures::pixelsOf(written), TextureFixtures::pixelsOf(jpegtranFlip(fixtures.path("yuv420.jpg"))));
    // The coefficients kept their quantisation: quality 90, not the encoder's 100.
    EXPECT_EQ(TextureFixtures::ask("jpegq", written), TextureFixtures::ask("jpegq", fixtures.path("yuv420.jpg")));
}

TEST_F(LosslessTest, AHeightOfPartialIMCURowsIsReencoded) {
    // 40 rows are two and a half iMCU rows of 16. The half row at the bottom cannot become the top
    // one, so the pixels have to be encoded again, which the "1" from jpegq shows.
    const auto written = encode(decoded(fixtures.bytes("yuv420-40.jpg")), nullptr, "reencoded.jpg");
    EXPECT_EQ(TextureFixtures::ask("info", written), "JPEG 64 40 3 Byte\n");
    EXPECT_EQ(TextureFixtures::ask("jpegq", written), "1\n");
}

TEST_F(LosslessTest, ForcingJFIFReplacesTheEXIFBlockAndKeepsThePixels) {
    // The texture was decoded last row first, so the flip option brings back the source's own row
    // order. That is why the pixels are later compared with the unflipped source.
    const Set force = [](auto& b) {
        b.setBool(L"textureFlipH", true);
        b.setBool(L"forceJFIFHeaders", true);
    };
    const auto written = encode(decoded(fixtures.bytes("exif.jpg")), force, "jfif.jpg");
    EXPECT_EQ(TextureFixtures::ask("jpeginfo", written), "jfif\n");
    EXPECT_EQ(TextureFixtures::pixelsOf(written), TextureFixtures::pixelsOf(fixtures.path("exif.jpg")));
    // With both headers the EXIF block goes and the source's JFIF header stays.
    const auto both = encode(decoded(fixtures.bytes("exif-jfif.jpg")), force, "both.jpg");
    EXPECT_EQ(TextureFixtures::ask("jpeginfo", both), "jfif\n");
    // A JFIF file without EXIF is already right: copied byte for byte.
    const std::string plain = fixtures.bytes("rgb.jpg");
    // Comparing whole files, not only pixels, shows that this case skips even a lossless rewrite.
    EXPECT_EQ(bytesOf(encode(decoded(plain), force, "copied.jpg")), plain);
}

TEST_F(LosslessTest, Base64AndResizingNeverTakeTheRewrite) {
    // This source could be rewritten without loss, as the first test shows, so only the options
    // set below can be what prevents it.
    const auto source = decoded(fixtures.bytes("yuv420.jpg"));
    const auto b64 = encode(
        source, [](auto& b) { b.setBool(L"textureBase64", true); }, "b64.jpg");
    const auto image = out.path() / "b64.decoded.jpg";
    // The Base64 file holds a data URI, which has to be turned back into an image before it can be
    // asked for its quantisation.
    TextureFixtures::convert("datauri", b64, image);
    EXPECT_EQ(TextureFixtures::ask("jpegq", image), "1\n") << "encoded by GDAL at quality 100";
    const auto half = encode(
        source, [](auto& b) { b.setFloat(L"textureScalingFactor", 0.5); }, "half.jpg");
    // Half of 64 by 48.
    EXPECT_EQ(TextureFixtures::ask("info", half), "JPEG 32 24 3 Byte\n");
}

TEST_F(LosslessTest, AJPGASourceRewritesOnlyItsJPEGPart) {
    const std::string jpeg = fixtures.bytes("yuv420.jpg");
    // Text and four zero bytes stand where the plane and the trailer would be. The alphaMaskOffset
    // in the query equals the JPEG's size and so marks where the part to rewrite ends.
    const std::string jpga = jpeg + "not a zlib plane" + std::string(4, '\0');
    const auto written =
        encode(decoded(jpga, L".jpga", L"alphaMaskOffset=" + std::to_wstring(jpeg.size())), nullptr, "part.jpg");
    EXPECT_EQ(TextureFixtures::pixelsOf(written), TextureFixtures::pixelsOf(jpegtranFlip(fixtures.path("yuv420.jpg"))));
}

TEST(LosslessJPEG, RefusesWhatItCannotRewrite) {
    // The text begins with the JPEG start marker FF D8, so a check of the first two bytes alone
    // would accept it.
    const std::string garbage = "\xff\xd8 not really a JPEG";
    const auto* g = reinterpret_cast<const std::uint8_t*>(garbage.data());
    // Refusal is reported as an empty result, so callers must test for that before they use the
    // bytes.
    EXPECT_TRUE(textures::jpeg::transformJPEG(g, garbage.size(), 2, false).empty());
    EXPECT_TRUE(textures::jpeg::transformJPEG(nullptr, 0, 0, true).empty());
    EXPECT_FALSE(textures::jpeg::isDecodableJPEG(g, garbage.size()));
    EXPECT_FALSE(textures::jpeg::hasAPP1Marker(g, garbage.size()));
    EXPECT_FALSE(textures::jpeg::startsWithAPP0(nullptr, 0));
    TextureFixtures fixtures;
    const std::string jpeg = fixtures.bytes("yuv420.jpg");
    const auto* j = reinterpret_cast<const std::uint8_t*>(jpeg.data());
    EXPECT_TRUE(textures::jpeg::transformJPEG(j, jpeg.size(), 5, false).empty()) << "rotations are not offered";
    // The counterpart to the refusals above: the same operation 2 that failed on garbage gives
    // bytes for a real JPEG.
    EXPECT_FALSE(textures::jpeg::transformJPEG(j, jpeg.size(), 2, false).empty());
    EXPECT_TRUE(textures::jpeg::startsWithAPP0(j, jpeg.size()));
}

} // namespace
