/*
 * Follows a texture stored inside a shape buffer from its bytes in the record to the pixels of a
 * decoded material. A resolve map provider reads a record and hands out a URI for a texture,
 * holding its byte range and decoder hints; an adaptor later opens such a URI and serves that
 * range of the nested file. The first tests take the two halves apart, with URIs and malformed
 * paths written by hand, and the last joins them through a resolve map and a full geometry decode.
 * Each test starts the codecs before it does anything else.
 */
#include "unit/ShapeBufferSupport.h"
#include "unit/TextureSupport.h"
#include "unit/UnitSupport.h"

#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "shapebuffer/JPEGEncoderCache.h"
#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/ShapeBufferEmbeddedTextures.h"
#include "shapebuffer/ShapeBufferFactories.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using namespace sbtest;
using namespace codecstest;
namespace mpr = common::mpr;

// Width 64, height 32 and data offset 512 are fixed, so the paths expected below start with /512/.
// The arguments are what decides the extension and the query. No pixel bytes are attached, since
// building a URI needs none.
mpr::MaterialPropertyTexture texture(std::uint32_t tcType, std::uint8_t bpp, std::uint32_t size,
                                     std::uint32_t alphaOffset) {
    mpr::MaterialPropertyTexture t;
    t.tcType = tcType;
    t.bpp = bpp;
    t.width = 64;
    t.height = 32;
    t.dataOffset = 512;
    t.size = size;
    t.alphaOffset = alphaOffset;
    return t;
}

// A triangle record whose blocks are given.
std::string recordWith(const std::vector<std::string>& blocks) {
    RecordLayout s;
    s.parts = {0};
    s.partDesc = {6};
    s.points = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    s.blocks = blocks;
    // Set whether or not a block has a texture. recordBytes writes the word only when there is at
    // least one block, so recordWith({}) still ends at a material count of 0.
    s.dataSizeWord = true;
    return recordBytes(s);
}

ResolveMapPtr provide(const std::wstring& uri) {
    ShapeBufferResolveMapProvider provider;
    // A null result from the provider stays null through the cast, so callers can test the pointer
    // to see that no map was made.
    return ResolveMapPtr(dynamic_cast<const moxx::ResolveMap*>(provider.createResolveMap(moxx::URI::create(uri))));
}

mox::Status adaptorStatus(const std::wstring& uri) {
    ShapeBufferAdaptor adaptor;
    try {
        // Only the opening is tried: a stream that does open is destroyed at once. Exceptions
        // other than StatusException pass through and fail the calling test.
        adaptor.destroyStream(adaptor.createStream(moxx::URI::create(uri)));
    } catch (const moxx::StatusException& e) {
        return e.getStatus();
    }
    return mox::STATUS_OK;
}

TEST(ShapeBufferEmbeddedTexturesTest, TextureURIsNameTheBytesAndTheirDecoderHints) {
    StartedCodecs codecs;
    const auto file = moxx::URI::create(L"file:/data/house.shapebuffer");
    // An alpha offset of 800 within 1000 bytes marks a JPEG with an alpha mask, so the extension
    // becomes .jpga and the offset travels in the query.
    const auto jpga = ShapeBufferResolveMapProvider::createTextureURI(file, texture(3, 4, 1000, 800), L"0");
    EXPECT_EQ(jpga->getScheme(), L"shp");
    EXPECT_EQ(jpga->getNestedURI()->getWideString(), file->getWideString());
    EXPECT_EQ(jpga->getPath(), L"/512/1000/house_0.jpga");
    EXPECT_EQ(jpga->getQueryValue(L"alphaMaskOffset"), L"800");
    EXPECT_EQ(jpga->getQueryValue(L"flipH"), L"false");

    struct Row {
        const char* what;
        mpr::MaterialPropertyTexture property;
        const wchar_t* path;
        const wchar_t* query;
    };
    // For a memory URI the entry name starts with img, not with a name taken from the URI as house
    // was above.
    const auto memory = moxx::URI::create(L"memory://1000/20.shapebuffer");
    // The raw row's 6144 bytes are 64 * 32 * 3, and its query carries the dimensions because raw
    // pixels do not describe themselves. An alpha offset equal to the size, 900 of 900, leaves no
    // room for a mask, so the result is a plain .jpg even with bpp 4. Queries are compared as
    // whole strings, so the order of the parameters counts too.
    const Row rows[] = {
        {"raw RGB", texture(1, 3, 6144, 6144), L"/512/6144/img_1.raw", L"format=3&height=32&width=64"},
        {"JPEG without alpha", texture(4, 3, 900, 900), L"/512/900/img_1.jpg", L"flipH=false"},
        {"alpha offset at the end", texture(3, 4, 900, 900), L"/512/900/img_1.jpg", L"flipH=false"},
        {"no data", texture(0, 3, 0, 0), L"/512/0/img_1.raw", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto uri = ShapeBufferResolveMapProvider::createTextureURI(memory, row.property, L"1");
        EXPECT_EQ(uri->getPath(), row.path);
        EXPECT_EQ(uri->getQuery(), row.query);
    }
    // The provider test below expects this same text inside its log line, so the two have to
    // change together.
    try {
        ShapeBufferResolveMapProvider::createTextureURI(memory, texture(2, 5, 10, 10), L"0");
        ADD_FAILURE() << "bpp 5 accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported number of bytes per pixel: 5");
    }
}

TEST(ShapeBufferEmbeddedTexturesTest, ProviderListsTexturesAndKeepsNumbersAcrossFailures) {
    StartedCodecs codecs;
    testsupport::CapturingLogHandler log;
    // One block holds a texture with bpp 5, a colour and a texture with bpp 3. The first gets no
    // URI, yet the second is still listed as img1 and does not move up to img0, so a number keeps
    // naming the same texture.
    const std::string bad =
        recordWith({textureProperty(5, 1, 1, 1, "abcde"), colorProperty(1, 1, 1), textureProperty(3, 1, 1, 2, "xyz")});
    const std::wstring badURI = memoryURI(bad, L".shapebuffer");
    const auto map = provide(badURI);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->resolveKey(L"img0"), nullptr);
    ASSERT_TRUE(map->resolveKey(L"img1"));
    EXPECT_EQ(map->resolveKey(L"img1")->getQuery(), L"format=3&height=1&width=1");
    EXPECT_TRUE(logged(log, L"Unable to create resolve map entry img0 for shape buffer at " + badURI +
                                L": Unsupported number of bytes per pixel: 5"));

    // Materials without textures give an empty map. No materials, or a type word of 19 with
    // nothing after it, give no map.
    const std::string plain = recordWith({colorProperty(1, 2, 3)});
    const auto empty = provide(memoryURI(plain, L".shapebuffer"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->resolveKey(L"img0"), nullptr);
    const std::string noMaterials = recordWith({});
    EXPECT_FALSE(provide(memoryURI(noMaterials, L".shapebuffer")));
    const std::string polygon = Bytes().u32(19).data;
    EXPECT_FALSE(provide(memoryURI(polygon, L".shapebuffer")));
}

// The adaptor factory wants both the shp scheme and a nested URI before the exclamation mark. The
// provider factory goes by the extension, .shapebuffer or .multipatch, and is case sensitive.
TEST(ShapeBufferEmbeddedTexturesTest, FactoriesAcceptOnlyTheirURIs) {
    StartedCodecs codecs;
    const ShapeBufferAdaptorFactory& adaptors =
        *ShapeBufferAdaptorFactory::obtainInstance([] { return new ShapeBufferAdaptorFactory(); });
    const ShapeBufferResolveMapProviderFactory& providers = *ShapeBufferResolveMapProviderFactory::obtainInstance(
        [] { return new ShapeBufferResolveMapProviderFactory(); });
    EXPECT_TRUE(adaptors.canHandleURI(moxx::URI::create(L"shp:file:/a/b.shapebuffer!/1/2/img_0.jpg")));
    EXPECT_FALSE(adaptors.canHandleURI(moxx::URI::create(L"file:/a/b.shapebuffer")));
    EXPECT_FALSE(adaptors.canHandleURI(moxx::URI::create(L"shp:/1/2/img_0.jpg")));
    EXPECT_TRUE(providers.canHandleURI(moxx::URI::create(L"file:/a/house.shapebuffer")));
    EXPECT_TRUE(providers.canHandleURI(moxx::URI::create(L"file:/a/house.multipatch")));
    EXPECT_FALSE(providers.canHandleURI(moxx::URI::create(L"file:/a/house.SHAPEBUFFER")));
}

TEST(ShapeBufferEmbeddedTexturesTest, AdaptorReadsCheckedRanges) {
    StartedCodecs codecs;
    testsupport::CapturingLogHandler log;
    const std::string file = "0123456789";
    const std::wstring nested = memoryURI(file, L".shapebuffer");
    const auto at = [&](const std::wstring& path) { return L"shp:" + nested + L"!" + path; };
    ShapeBufferAdaptor adaptor;
    // Offset 3 and size 4 select 3456 from the ten digits, and the stream ends there although the
    // file goes on.
    std::istream* stream = adaptor.createStream(moxx::URI::create(at(L"/3/4/img_0.raw")));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()), "3456");
    adaptor.destroyStream(stream);
    adaptor.destroyStream(nullptr);

    struct Row {
        const wchar_t* path;
        const wchar_t* error; // start of the error line
    };
    // The first three rows fail on shape, which must be exactly three segments. The others have
    // three, but one of the numbers is empty, starts with a letter, is negative or, like
    // 9999999999, does not fit in 32 bits.
    const Row malformed[] = {
        {L"/", L"Resource path is too short: "},
        {L"/12/34", L"Resource path does not follow offset/size/name syntax: "},
        {L"/12/34/a/b", L"Resource path does not follow offset/size/name syntax: "},
        {L"/x/34/a", L"Could not extract offset/size of embedded resource from "},
        {L"//34/a", L"Could not extract offset/size of embedded resource from "},
        {L"/-1/4/a", L"Could not extract offset/size of embedded resource from "},
        {L"/1/-4/a", L"Could not extract offset/size of embedded resource from "},
        {L"/9999999999/4/a", L"Could not extract offset/size of embedded resource from "},
    };
    for (const Row& row : malformed) {
        SCOPED_TRACE(narrow(row.path));
        log.clear();
        try {
            ShapeBufferAdaptor::parseResourcePath(row.path);
            ADD_FAILURE() << "accepted";
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_VALUE);
        }
        EXPECT_TRUE(logged(log, row.error + std::wstring(row.path)));
    }
    // Parsing tolerates a leading blank, a plus sign and letters after the digits: " 7" reads as 7
    // and "+8xyz" as 8.
    EXPECT_EQ(ShapeBufferAdaptor::parseResourcePath(L"/ 7/+8xyz/n"), (std::pair<std::int64_t, std::int64_t>{7, 8}));

    struct RangeRow {
        const wchar_t* path;
        mox::Status status;
        const wchar_t* error;
    };
    // With ten bytes in the file, offset 11 already fails at the seek. 8 + 3 = 11 starts inside
    // the file but runs one byte past its end, so it fails at the read.
    const RangeRow ranges[] = {
        {L"/11/1/a", mox::STATUS_FILE_SEEK_FAILED, L"Error while seeking to embedded resource data at URI "},
        {L"/8/3/a", mox::STATUS_FILE_READ_FAILED, L"Error while reading from URI "},
        // The copy is sized only after the range is checked against the file.
        {L"/0/2000000000/a", mox::STATUS_FILE_READ_FAILED, L"Error while reading from URI "},
        {L"/1/2", mox::STATUS_ILLEGAL_VALUE, L"Resource path does not follow offset/size/name syntax: "},
    };
    for (const RangeRow& row : ranges) {
        SCOPED_TRACE(narrow(row.path));
        // Two rows expect the same message, so a line left over from the first would satisfy the
        // check for the second.
        log.clear();
        EXPECT_EQ(adaptorStatus(at(row.path)), row.status);
        EXPECT_TRUE(loggedStart(log, row.error));
    }
}

// With the provider's entries anchored at the shape buffer's key (as a resolve-map builder
// stores them), decoding gives a material whose texture has the pixels of the embedded JPGA
// stream, alpha included.
TEST(ShapeBufferEmbeddedTexturesTest, DecodedMaterialCarriesTheEmbeddedTexture) {
    StartedCodecs codecs;
    // Even pixels are opaque and odd ones have alpha 30 + i, at most 61, so a mask shifted by one
    // pixel or with its rows flipped would show.
    std::string rgba;
    for (int i = 0; i < 8 * 4; ++i)
        rgba += std::string{char(i * 8), char(255 - i * 8), char(100), char(i % 2 == 0 ? 255 : 30 + i)};
    const auto source = madeTexture(8, 4, moxx::Texture::RGBA8, rgba, moxx::URI::create(L"zip:/t/a.png"));
    JPEGEncoderCache cache(nullptr);
    const EncodedTexture& jpga = cache.get(source);
    ASSERT_GT(jpga.size, 4u);
    const std::string jpgaBytes(reinterpret_cast<const char*>(jpga.bytes.get()), jpga.size);
    const std::string record = recordWith({colorProperty(255, 255, 255) + textureProperty(4, 8, 4, 3, jpgaBytes)});

    const std::wstring key = L"models/house.shapebuffer";
    const std::wstring recordURI = memoryURI(record, L".shapebuffer");
    const auto provided = provide(recordURI);
    ASSERT_TRUE(provided && provided->resolveKey(L"img0"));
    EXPECT_EQ(provided->resolveKey(L"img0")->getExtension(), L".jpga");
    const ResolveMapPtr map = makeResolveMap(
        {{key, recordURI},
         {moxx::ResolveMap::anchorEmbeddedKey(key, L"img0"), provided->resolveKey(L"img0")->getWideString()}});

    std::wstring warnings;
    const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, key, map.get(), &warnings);
    ASSERT_TRUE(geometry);
    const auto& diffuse = geometry->getMeshes().at(0)->getMaterials().at(0)->diffuseMap();
    ASSERT_FALSE(diffuse.empty());
    ASSERT_TRUE(diffuse[0] && diffuse[0]->isValid());
    // The stream ends with its alpha offset. Here that word is cut off and passed in the query, so
    // the reference image is decoded without a shape buffer being involved.
    std::uint32_t alphaOffset = 0;
    std::memcpy(&alphaOffset, jpgaBytes.data() + jpgaBytes.size() - 4, 4);
    const auto alone = decodedTexture(jpgaBytes.substr(0, jpgaBytes.size() - 4), L".jpga",
                                      L"alphaMaskOffset=" + std::to_wstring(alphaOffset) + L"&flipH=false");
    ASSERT_EQ(diffuse[0]->getFormat(), moxx::Texture::RGBA8);
    ASSERT_EQ(diffuse[0]->getBufferSize(), alone->getBufferSize());
    // The colours are compared with this second decode and not with rgba, because JPEG is lossy.
    EXPECT_EQ(std::memcmp(diffuse[0]->getBuffer(), alone->getBuffer(), alone->getBufferSize()), 0);
    // Alpha survives exactly, in buffer row order.
    for (std::size_t p = 0; p < 32; ++p)
        EXPECT_EQ(diffuse[0]->getBuffer()[4 * p + 3], static_cast<std::uint8_t>(rgba[4 * p + 3])) << p;
}

} // namespace
