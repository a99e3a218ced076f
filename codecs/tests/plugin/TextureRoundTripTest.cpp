/*
 * Reads a PNG into raw pixels through the host interface, encodes them again with the PNG encoder
 * into memory, and compares the result with the source file. The texture's metadata links the two
 * halves: it gives the size of the pixel buffer and describes the pixels to the encoder.
 */
#include "CodecsTestSupport.h"
#include "unit/TextureFixtures.h"

#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/OutputCallbacks.h"
#include "mox/Textures.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// A PNG as GDAL writes it comes back byte for byte: read as pixels (last row first) by the host,
// encoded with the row order restored.
TEST(TexturePlugin, APNGGoesThroughPixelsAndBackToItsBytes) {
    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    ASSERT_NE(library.handle, nullptr);
    TextureFixtures fixtures;
    const std::wstring uri =
        moxx::URIUtils::createFileURI(util::StringUtils::toOSWide(fixtures.path("gdal-rgb.png").string()))
            ->getWideString();
    mox::Status status = mox::STATUS_OK;
    const MapPtr metadata(mox::createTextureMetadata(uri.c_str(), nullptr, &status));
    ASSERT_EQ(status, mox::STATUS_OK);
    ASSERT_NE(metadata.get(), nullptr);
    // Three bytes for each pixel and no padding between rows; a 5 by 4 image would need 60 bytes.
    const std::size_t size = static_cast<std::size_t>(metadata->getInt(L"width")) * metadata->getInt(L"height") * 3;
    std::vector<std::uint8_t> pixels(size);
    ASSERT_EQ(mox::getTexturePixeldata(uri.c_str(), pixels.data(), pixels.size()), mox::STATUS_OK);

    const MapPtr options = validatedOptions(L"com.vorn.mox.codecs.PNGEncoder", [](mox::AttributeMapBuilder& b) {
        b.setString(L"textureName", L"again.png");
        // Undoes the bottom-up row order of the pixels; without it the image would come out upside
        // down.
        b.setBool(L"textureFlipH", true);
    });
    ASSERT_NE(options.get(), nullptr);

    mox::MemoryOutputCallbacks* memory =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    EXPECT_EQ(
        mox::encodeTexture(metadata.get(), pixels.data(), L"com.vorn.mox.codecs.PNGEncoder", options.get(), memory),
        mox::STATUS_OK);
    // The blocks must be fetched before the callbacks object is destroyed.
    const auto blocks = blocksOf(*memory);
    memory->destroy();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, L"again.png");
    EXPECT_EQ(blocks[0].bytes, fixtures.bytes("gdal-rgb.png"));
}

} // namespace
