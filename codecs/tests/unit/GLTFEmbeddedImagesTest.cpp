/*
 * Checks how images stored inside a GLB are made available as resources of their own. imageGLB
 * builds a container with a known layout, provide asks the resolve map provider for its map, and a
 * key such as img0 leads to a composite gltf URI that holds the container together with an offset
 * and a size. streamBytes then reads that range back through the adaptor. Every test creates a
 * StartedCodecs object before it makes any URI.
 */
#include "unit/GLTFSupport.h"
#include "unit/UnitSupport.h"

#include "gltf/GLTFEmbeddedImages.h"
#include "gltf/GLTFFactories.h"
#include "moxx/StatusException.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace fx::gltf;
using namespace codecstest;

// Shifting out one byte at a time gives little-endian order, as GLB requires, whatever the host
// uses.
std::string le32Bytes(std::uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return out;
}

// A GLB whose JSON chunk is exactly 1000 bytes (space-padded) and whose image 0 lies at
// byteOffset 16, byteLength 500 of buffer 0's 600 bytes; change() edits the JSON after it.
std::string imageGLB(const std::function<void(nlohmann::json&)>& change = nullptr) {
    Document document;
    document.buffers.resize(1);
    // The cast keeps i * 7 modulo 256. As 7 is odd, the values repeat only after 256 bytes, so a
    // range read from a slightly wrong offset does not compare equal.
    for (int i = 0; i < 600; ++i)
        document.buffers[0].data.push_back(static_cast<std::uint8_t>(i * 7));
    document.buffers[0].byteLength = 600;
    BufferView view;
    view.buffer = 0;
    view.byteOffset = 16;
    view.byteLength = 500;
    document.bufferViews.push_back(view);
    Image image;
    image.bufferView = 0;
    image.mimeType = "image/png";
    document.images.push_back(image);
    // Buffer 0 is given no uri, which makes it the one held in the BIN chunk. Edits apply to the
    // JSON alone and leave the binary data as it was.
    nlohmann::json json = document;
    if (change)
        change(json);
    std::string text = json.dump();
    // Spaces are valid padding after JSON. The fixed length keeps all offsets the same whatever
    // change() adds, but resize would also cut a longer text, so the edits have to keep it within
    // 1000 bytes.
    text.resize(1000, ' ');
    const std::string& data = std::string(document.buffers[0].data.begin(), document.buffers[0].data.end());
    // The 28 bytes are the 12-byte file header and two 8-byte chunk headers, so the BIN data
    // starts at 12 + 8 + 1000 + 8 = 1028. The explicit length 4 keeps the zero byte that ends the
    // BIN tag.
    return "glTF" + le32Bytes(2) + le32Bytes(28 + 1000 + 600) + le32Bytes(1000) + "JSON" + text + le32Bytes(600) +
           std::string("BIN\0", 4) + data;
}

// Counterpart of le32Bytes, reading from the highest byte down. The cast to an unsigned byte
// prevents values above 127 from being sign-extended into the upper bits.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::shared_ptr<moxx::URI> memoryFile(const std::string& bytes, const wchar_t* extension) {
    return moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                           extension);
}

// Maps are released through their own destroy() and not with delete.
struct DestroyMap {
    void operator()(const mox::ResolveMap* map) const { map->destroy(); }
};
using Map = std::unique_ptr<const moxx::ResolveMap, DestroyMap>;

// The caller owns the returned map, which outlives the provider created here. An exception from
// createResolveMap passes through, and one test relies on that.
Map provide(const std::shared_ptr<moxx::URI>& uri) {
    GLTFResolveMapProvider provider;
    return Map(dynamic_cast<const moxx::ResolveMap*>(provider.createResolveMap(uri)));
}

// The stream goes back to the adaptor that created it, after its bytes have been copied out. If
// createStream throws there is nothing to give back, and the exception reaches the test.
std::string streamBytes(const std::shared_ptr<moxx::URI>& uri) {
    GLTFAdaptor adaptor;
    std::istream* stream = adaptor.createStream(uri);
    std::string bytes((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    adaptor.destroyStream(stream);
    return bytes;
}

TEST(GLTFEmbeddedImagesTest, GLBImageBecomesACompositeURIThatReadsBackItsBytes) {
    StartedCodecs codecs;
    const std::string glb = imageGLB();
    // Offset 12 holds the length of the JSON chunk. The numbers below depend on it: the image
    // starts at 1028 + 16 = 1044 in the container.
    ASSERT_EQ(le32(glb, 12), 1000u);
    const auto container = memoryFile(glb, L".glb");
    const Map map = provide(container);
    const auto image = map->resolveKey(L"img0");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getScheme(), L"gltf");
    EXPECT_EQ(image->getNestedURI()->getWideString(), container->getWideString());
    // The path is offset, size and a name made of the container's base name, the image index and
    // an extension derived from the MIME type.
    EXPECT_EQ(image->getPath(), L"/1044/500/" + container->getBaseName() + L"_0.png");
    EXPECT_EQ(map->resolveKey(L"img1"), nullptr);
    EXPECT_EQ(streamBytes(image), glb.substr(1044, 500));
}

// Each row adds a second image to the valid first one. The second gets no key, and the first must
// still be listed, so one bad entry does not spoil the map.
TEST(GLTFEmbeddedImagesTest, ImagesThatCannotBeListedAreSkippedWithTheirWarning) {
    StartedCodecs codecs;
    struct Row {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const wchar_t* warning; // null: none
    };
    using nlohmann::json;
    // Empty strings leave the member out altogether, while the view index is written even when it
    // is -1.
    const auto image = [](json& d, const char* uri, std::int32_t view, const char* mime) {
        json i = json::object();
        if (*uri)
            i["uri"] = uri;
        i["bufferView"] = view;
        if (*mime)
            i["mimeType"] = mime;
        d["images"].push_back(i);
    };
    // A buffer view on a new buffer of that uri (none when null).
    const auto viewOnBuffer = [](json& d, const char* uri) {
        json b = {{"byteLength", 4}};
        if (uri)
            b["uri"] = uri;
        d["buffers"].push_back(b);
        // The size is taken after the push, so the view points to the buffer just added. The
        // container already has view 0, which makes this one view 1, the index the rows use.
        d["bufferViews"].push_back({{"buffer", d["buffers"].size() - 1}, {"byteLength", 4}});
    };
    // An image with its own relative file is left out without a warning, since it needs no entry
    // here. Of the buffers, only the first may lack a uri, as the BIN chunk belongs to it alone.
    const Row rows[] = {
        {"own file", [&](json& d) { image(d, "tex.png", 0, ""); }, nullptr},
        {"base64 image", [&](json& d) { image(d, "data:image/png;base64,AAAA", 0, ""); },
         L"glTF ResolveMapProvider: Base64-encoded images are not handled"},
        {"unsafe image uri", [&](json& d) { image(d, "../tex.png", 0, ""); },
         L"gltf ResolveMapProvider: Invalid image.uri or buffer.uri value ../tex.png"},
        {"no MIME type", [&](json& d) { image(d, "", 0, ""); },
         L"glTF ResolveMapProvider: Image could not be interpreted"},
        {"no buffer view", [&](json& d) { image(d, "", -1, "image/png"); },
         L"glTF ResolveMapProvider: Image could not be interpreted"},
        {"buffer view out of range", [&](json& d) { image(d, "", 9, "image/png"); },
         L"glTF ResolveMapProvider: Image could not be interpreted"},
        {"buffer out of range",
         [&](json& d) {
             // View 1 exists but names buffer 7 of one, so both the view index and the buffer
             // index behind it need a range check.
             d["bufferViews"].push_back({{"buffer", 7}, {"byteLength", 4}});
             image(d, "", 1, "image/png");
         },
         L"glTF ResolveMapProvider: Image could not be interpreted"},
        {"webp", [&](json& d) { image(d, "", 0, "image/webp"); },
         L"glTF ResolveMapProvider: BufferView image MIME type is not recognized"},
        {"later buffer without uri",
         [&](json& d) {
             viewOnBuffer(d, nullptr);
             image(d, "", 1, "image/jpeg");
         },
         L"glTF ResolveMapProvider: Buffer could not be is not interpreted"},
        {"base64 buffer",
         [&](json& d) {
             viewOnBuffer(d, "data:application/octet-stream;base64,AAAAAA==");
             image(d, "", 1, "image/png");
         },
         L"glTF ResolveMapProvider: BufferView image with base64-encoded buffer is not handled"},
        {"unsafe buffer uri",
         [&](json& d) {
             viewOnBuffer(d, "/etc/x.bin");
             image(d, "", 1, "image/png");
         },
         L"gltf ResolveMapProvider: Invalid image.uri or buffer.uri value /etc/x.bin"},
    };
    for (const Row& row : rows) {
        // New for each row, so a warning from an earlier row cannot satisfy this one.
        testsupport::CapturingLogHandler log;
        const std::string glb = imageGLB(row.change);
        const Map map = provide(memoryFile(glb, L".glb"));
        EXPECT_TRUE(map->resolveKey(L"img0")) << row.what;
        EXPECT_EQ(map->resolveKey(L"img1"), nullptr) << row.what;
        if (row.warning) {
            EXPECT_TRUE(logged(log, row.warning)) << row.what;
        } else {
            // The prefix covers both spellings that the messages above start with, glTF and gltf.
            EXPECT_FALSE(loggedStart(log, L"gl")) << row.what;
        }
    }
}

TEST(GLTFEmbeddedImagesTest, OnlyExactGLBAndGLTFExtensionsAreProvided) {
    StartedCodecs codecs;
    const std::string glb = imageGLB();
    const auto upper = memoryFile(glb, L".GLTF");
    // Both files hold the same bytes and differ only in extension, so the answer depends on the
    // name, with case.
    EXPECT_FALSE(GLTFResolveMapProviderFactory().canHandleURI(upper));
    EXPECT_TRUE(GLTFResolveMapProviderFactory().canHandleURI(memoryFile(glb, L".gltf")));
    try {
        // Asking for the map without canHandleURI first must fail by exception and not hand back
        // an empty map.
        provide(upper);
        ADD_FAILURE() << "provided";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_UNSPECIFIED_ERROR);
    }
}

TEST(GLTFEmbeddedImagesTest, AdaptorPathsAndRanges) {
    StartedCodecs codecs;
    // 64 equal bytes are enough, because the rows test the bounds and the length of the result.
    const std::string container(64, 'x');
    const auto nested = memoryFile(container, L".bin");
    EXPECT_TRUE(GLTFAdaptorFactory().canHandleURI(moxx::URIUtils::createCompositeURI(nested, L"gltf", L"/1/2/x", L"", L"")));
    EXPECT_FALSE(GLTFAdaptorFactory().canHandleURI(nested));
    struct Row {
        const wchar_t* path;
        mox::Status status; // STATUS_OK: succeeds
        const wchar_t* logStart;
    };
    // A range may be empty or end exactly at the end of the container: 60 + 4 = 64 is accepted and
    // 60 + 5 = 65 is not. Syntax errors and negative numbers give an illegal value, whereas a
    // well-formed range that cannot be read gives an unspecified error. The last size parses as a
    // number but is far larger than the container.
    const Row rows[] = {
        {L"/10/0/x", mox::STATUS_OK, nullptr},
        {L"/60/4/x", mox::STATUS_OK, nullptr},
        {L"/10/5", mox::STATUS_ILLEGAL_VALUE, L"Resource path does not follow offset/size/name syntax: /10/5"},
        {L"/a/5/x", mox::STATUS_ILLEGAL_VALUE, L"Could not extract offset/size of embedded resource from /a/5/x: "},
        {L"/-5/1/x", mox::STATUS_ILLEGAL_VALUE, L"Could not extract offset/size of embedded resource from /-5/1/x: "},
        {L"/1/-1/x", mox::STATUS_ILLEGAL_VALUE, L"Could not extract offset/size of embedded resource from /1/-1/x: "},
        {L"/", mox::STATUS_ILLEGAL_VALUE, L"Resource path is too short: /"},
        {L"/60/5/x", mox::STATUS_UNSPECIFIED_ERROR, L"Error while reading embedded resource buffer at URI gltf:"},
        {L"/0/9000000000000000/x", mox::STATUS_UNSPECIFIED_ERROR,
         L"Error while reading embedded resource buffer at URI gltf:"},
    };
    for (const Row& row : rows) {
        testsupport::CapturingLogHandler log;
        const auto uri = moxx::URIUtils::createCompositeURI(nested, L"gltf", row.path, L"", L"");
        try {
            const std::string bytes = streamBytes(uri);
            // Reached only if nothing was thrown, so a row that should fail is reported here.
            EXPECT_EQ(row.status, mox::STATUS_OK) << narrow(row.path);
            EXPECT_EQ(bytes, std::string(std::wstring(row.path) == L"/10/0/x" ? 0 : 4, 'x')) << narrow(row.path);
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), row.status) << narrow(row.path);
            EXPECT_TRUE(loggedStart(log, row.logStart)) << narrow(row.path);
            // The visible text ends with the URI.
            if (row.status == mox::STATUS_UNSPECIFIED_ERROR) {
                EXPECT_TRUE(logged(log, L"Error while reading embedded resource buffer at URI " + uri->getWideString()))
                    << narrow(row.path);
            }
        }
    }
}

} // namespace
