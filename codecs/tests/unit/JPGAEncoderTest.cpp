/*
 * Encodes small textures into a temporary folder and inspects the bytes of the written file. A
 * texture without alpha must give a bare JPEG; an RGBA one gives a JPEG, then its alpha plane,
 * then four bytes holding the JPEG's length. The fixture's encode builds the options, runs the
 * encoder and reads the file back. The plane is then checked twice, by a converter outside the
 * codecs and by the GDAL decoder, and the last test checks the failure path.
 */
#include "EncoderSupport.h"
#include "TextureSupport.h"

#include "mox/OutputCallbacks.h"
#include "moxx/StatusException.h"
#include "moxx/URIUtils.h"
#include "textures/JPGAEncoder.h"
#include "textures/gdal/GDALTextureDecoder.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using namespace codecstest;
using moxx::Texture;

const wchar_t* const JPGA_ID = L"com.vorn.mox.codecs.JPGAEncoder";

struct JPGATest : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the codecs start before the
    // folder exists. The two members after folder read from it and must stay below it.
    StartedCodecs started;
    TextureOutputFolder folder;
    mox::FileOutputCallbacks* files = folder.files;
    const testsupport::TempDir& out = folder.dir;

    // The name is both the encoder's textureName option and the file read back from the folder, so
    // one argument ties the two together.
    std::string encode(const std::shared_ptr<Texture>& texture, const wchar_t* name, bool flip, bool base64 = false) {
        const MapPtr options = encoderOptions(JPGA_ID, [&](auto& b) {
            b.setString(L"textureName", name);
            b.setBool(L"textureFlipH", flip);
            b.setBool(L"textureBase64", base64);
        });
        JPGAEncoder encoder(JPGA_ID, options.get(), files);
        encoder.encode({texture});
        return folder.bytes(util::StringUtils::toOSNarrow(name));
    }
};

TEST_F(JPGATest, TexturesWithoutAlphaArePlainJPEG) {
    for (const auto format : {Texture::RGB8, Texture::GREY8}) {
        const std::string bytes = encode(
            madeTexture(8, 8, format, std::string(64 * Texture::getBytesPerPixel(format), 'x')), L"plain.jpg", false);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), "\xff\xd8");
        // FF D9 ends a JPEG, so finding it in the last two bytes shows that nothing was appended.
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xff\xd9") << "no plane, no trailer";
    }
}

TEST_F(JPGATest, RGBAGetsAPlaneInEitherRowOrderAndDecodesBackExactly) {
    std::string rgba(6 * 4 * 4, '\0');
    std::string alpha(24, '\0');
    for (std::size_t p = 0; p < 24; ++p) {
        rgba[4 * p] = static_cast<char>(p * 9);
        rgba[4 * p + 1] = static_cast<char>(200 - p);
        rgba[4 * p + 2] = 90;
        // Alpha runs from 3 to 233 in steps of 10, so no two pixels share a value and a swapped
        // row or pixel shows up.
        rgba[4 * p + 3] = alpha[p] = static_cast<char>(p * 10 + 3);
    }
    const auto texture = madeTexture(6, 4, Texture::RGBA8, rgba);
    for (const bool flip : {false, true}) {
        const std::string bytes = encode(texture, L"a.jpga", flip, true);
        const auto plane = out.path() / "plane.bin";
        std::istringstream answer(TextureFixtures::convert("jpga", out.path() / "a.jpga", plane));
        std::size_t n = 0;
        std::string size, mode;
        // The converter answers the JPEG part's length, then width, height and mode. Reading size
        // stops at the first blank, so it holds "6" and the rest of the line, "4 RGB", goes to
        // mode.
        answer >> n >> size;
        std::getline(answer >> std::ws, mode);
        EXPECT_EQ(size + " " + mode, "6 4 RGB") << "Pillow reads the JPEG part";
        const auto planeBytes = testsupport::readFileBytes(plane);
        EXPECT_EQ(std::string(planeBytes.begin(), planeBytes.end()), flip ? reversedRows(alpha, 6) : alpha);

        // Our decoder puts the alpha back with the rows it belongs to.
        const std::wstring key =
            moxx::URIUtils::addQuery(moxx::URIUtils::createMemoryURI(
                                         reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), L".jpga"),
                                     L"alphaMaskOffset=" + std::to_wstring(n) + (flip ? L"" : L"&flipH=false"))
                ->getWideString();
        // The key tells the decoder where the plane starts. Without the flip the file keeps the
        // buffer's row order, so flipH=false stops the decoder from reversing it.
        textures::gdal::GDALTextureDecoder decoder;
        std::istringstream in(bytes);
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, key, nullptr, warnings);
        const auto back = std::dynamic_pointer_cast<Texture>(results.at(0));
        ASSERT_EQ(back->getFormat(), Texture::RGBA8);
        // Only alpha is compared exactly, because the colours went through lossy JPEG.
        for (std::size_t p = 0; p < 24; ++p)
            ASSERT_EQ(back->getBuffer()[4 * p + 3], static_cast<std::uint8_t>(rgba[4 * p + 3])) << p << " " << flip;
    }
}

TEST_F(JPGATest, AnOpaqueTextureStillCarriesItsPlane) {
    const std::string bytes = encode(madeTexture(4, 4, Texture::RGBA8, std::string(64, '\xff')), L"o.jpga", false);
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + bytes.size() - 4, 4);
    // Room must be left between the JPEG's n bytes and the four-byte trailer, or there would be no
    // plane even for alpha that is 255 throughout.
    EXPECT_LT(n + 4u, bytes.size());
    EXPECT_EQ(bytes.substr(n - 2, 2), "\xff\xd9");
    const auto plane = out.path() / "plane.bin";
    TextureFixtures::convert("jpga", out.path() / "o.jpga", plane);
    EXPECT_EQ(testsupport::readFileBytes(plane), std::vector<unsigned char>(16, 0xff));
}

TEST_F(JPGATest, NothingIsOpenedWhenTheJPEGPartFails) {
    // A texture too large for the JPEG driver (65500 pixels at most per side) yields no JPEG.
    const std::string wide(70000 * 4, '\x10');
    try {
        encode(madeTexture(70000, 1, Texture::RGBA8, wide), L"wide.jpga", false);
        ADD_FAILURE() << "no throw";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ENCODE_FAILED);
    }
    // The folder must still be empty: the JPEG part has to succeed before the output file is
    // created.
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

} // namespace
