/*
 * Checks that builtin texture URIs find their images, from the table search through the built
 * texture object to the route through the data backend. Most cases turn a URI text into a texture
 * with one helper, then compare its pixels with the painted image blocks byte for byte. Textures
 * come from state shared across the process, so a case must not assume it is the first to ask for
 * a URI.
 */
#include "resources/BuiltinAssets.h"

#include "core/moxx/materials/TextureImpl.h"
#include "moxx/DataBackend.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssetsImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

std::shared_ptr<moxx::Texture> texture(const std::wstring& uri) {
    return BuiltinAssets::getBuiltinTexture(moxx::URI::create(uri));
}

} // namespace

TEST(BuiltinTextures, TableRowsByExactPath) {
    struct Case {
        const wchar_t* uri;
        bool found;
    };
    // The cases fix what the search looks at: a query such as "?x=1" is ignored, while letter case
    // and the scheme both count.
    for (const Case& c :
         {Case{L"builtin:default", true}, Case{L"builtin:uvtest.png", true}, Case{L"builtin:unknowntexture.png", true},
          Case{L"builtin:unknownasset.png", true}, Case{L"builtin:uvtest.png?x=1", true},
          Case{L"builtin:UVTEST.png", false}, Case{L"builtin:foo.png", false}, Case{L"memory://x/uvtest.png", false}})
        EXPECT_EQ(BuiltinAssets::findBuiltinTexture(*moxx::URI::create(c.uri)) != nullptr, c.found) << c.uri;
}

TEST(BuiltinTextures, DefaultCheckerboard) {
    const auto t = texture(L"builtin:default");
    ASSERT_TRUE(t->isValid());
    EXPECT_EQ(t->getWidth(), 128u);
    EXPECT_EQ(t->getHeight(), 128u);
    EXPECT_EQ(t->getFormat(), moxx::Texture::RGB8);
    // 128 * 128 * 3 = 49152 bytes. An assertion, because the pixel reads below rely on this size.
    ASSERT_EQ(t->getBufferSize(), 128u * 128u * 3u);
    const std::uint8_t* p = t->getBuffer();
    EXPECT_EQ(p[0] + p[1] + p[2], 0);        // (0, 0) black
    // Pixel 8 starts at byte 24. The bitwise and of red and blue is 255 only if both are 255.
    EXPECT_EQ(p[8 * 3] & p[8 * 3 + 2], 255); // (8, 0) white
    EXPECT_EQ(t->getURI()->getWideString(), L"builtin:default");
}

TEST(BuiltinTextures, OneObjectPerURITextEachWithItsOwnPixels) {
    const auto plain = texture(L"builtin:uvtest.png");
    EXPECT_EQ(plain.get(), texture(L"builtin:uvtest.png").get());
    // The query plays no part in finding the row but does in telling objects apart: same image,
    // another texture with its own buffer.
    const auto query = texture(L"builtin:uvtest.png?a=1");
    EXPECT_NE(plain.get(), query.get());
    // Both sizes must hold before the memcmp calls, which read IMAGE_BYTES from each buffer.
    ASSERT_EQ(plain->getBufferSize(), BuiltinAssets::IMAGE_BYTES);
    ASSERT_EQ(query->getBufferSize(), BuiltinAssets::IMAGE_BYTES);
    EXPECT_NE(plain->getBuffer(), query->getBuffer());
    EXPECT_EQ(std::memcmp(plain->getBuffer(), query->getBuffer(), BuiltinAssets::IMAGE_BYTES), 0);
    EXPECT_EQ(std::memcmp(plain->getBuffer(), BuiltinAssets::uvTestPixels(), BuiltinAssets::IMAGE_BYTES), 0);
    EXPECT_EQ(plain->getURI()->getWideString(), L"builtin:uvtest.png");
}

TEST(BuiltinTextures, UnknownNameThrowsWithItsText) {
    // Caught by hand because EXPECT_THROW checks only the exception's type, and the text must name
    // the refused URI.
    try {
        texture(L"builtin:foo.png");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BuiltinAssets::getBuiltinTexture: illegal URI 'builtin:foo.png'.");
    }
    EXPECT_THROW(texture(L"memory://x/uvtest.png"), std::runtime_error);
}

TEST(BuiltinTextures, FixedURIsAreProcessWide) {
    // Pointers are compared, not texts: each call must hand out the same URI object.
    EXPECT_EQ(BuiltinAssets::unknownTextureURI().get(), BuiltinAssets::unknownTextureURI().get());
    EXPECT_EQ(BuiltinAssets::unknownTextureURI()->getWideString(), L"builtin:unknowntexture.png");
    EXPECT_EQ(BuiltinAssets::unknownAssetURI()->getWideString(), L"builtin:unknownasset");
    const auto placeholder = BuiltinAssets::getBuiltinTexture(BuiltinAssets::unknownTextureURI());
    EXPECT_EQ(std::memcmp(placeholder->getBuffer(), BuiltinAssets::unknownTexturePixels(), BuiltinAssets::IMAGE_BYTES),
              0);
}

// The data backend serves builtin textures from here, without the library's start-up.
TEST(BuiltinTextures, ThroughTheDataBackend) {
    const auto t = moxx::DataBackend::resolveTexture(nullptr, L"builtin:unknownasset.png", nullptr, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(std::memcmp(t->getBuffer(), BuiltinAssets::unknownAssetPixels(), BuiltinAssets::IMAGE_BYTES), 0);
}
