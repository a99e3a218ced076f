/*
 * Calls the mox entry points as a client would and checks the status codes and the data they hand
 * back. The tests supply their own input: a recording encoder stands where a real one would, and
 * small decoders registered for the test turn stored sources into content. The library creates the
 * encoder itself, so the test reads what it received from one shared static record. Each test has
 * its own Started object, and calls made before it exists or after its shutdown pin the
 * not-initialized status, so the order of statements matters.
 */
#include "BackendTestSupport.h"

#include "mox/AttributeMap.h"
#include "mox/OutputCallbacks.h"
#include "mox/Resources.h"
#include "mox/Textures.h"
#include "moxx/Encoder.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/LBC.h"
#include "moxx/MOXUtils.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"
#include "resources/LBCImpl.h"
#include "rules/LBCLinker.h"

#include "testsupport/CapturingLogHandler.h"
#include "testsupport/LBCAssembler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace backendtest;
using Results = std::vector<std::shared_ptr<moxx::Content>>;

// What the recording encoder saw.
struct Recorded {
    int created = 0;
    std::vector<std::shared_ptr<moxx::Content>> content;
};

// The function-local static gives the encoder, its factory and the tests one common object, since
// no test ever holds the encoder that the library makes.
Recorded& recorded() {
    static Recorded r;
    return r;
}

class RecordingEncoder final : public moxx::TextureEncoder {
public:
    using moxx::TextureEncoder::TextureEncoder;
    // Copies the vector of shared pointers, so the content stays alive for the test to inspect
    // after encodeTexture has returned.
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& content) override { recorded().content = content; }
};

class RecordingEncoderFactory final : public moxx::EncoderFactory {
public:
    RecordingEncoderFactory() : moxx::EncoderFactory(describe()) {}
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        // Counts encoders made, not encode calls, so a request refused early can be told from one
        // that reached the factory.
        ++recorded().created;
        return new RecordingEncoder(getID(), options, callbacks);
    }

private:
    // Static because it runs in the initializer of the base class, before the factory's own part
    // exists.
    static const mox::EncoderInfo* describe() {
        moxx::EncoderInfoBuilder builder;
        builder.setType(mox::CT_TEXTURE);
        builder.setID(L"com.vorn.mox.test.RecordingEncoder");
        builder.setName(L"Recording encoder");
        builder.setDescription(L"Keeps what it is given.");
        builder.setExtension(L".rec");
        // No key is set on this builder, so the default options are an empty map.
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> options(mox::AttributeMapBuilder::create());
        builder.setDefaultOptions(options->createAttributeMap());
        return builder.createAndReset();
    }
};

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;

// Builds the metadata argument of encodeTexture. Passing false for withHeight leaves the key out
// altogether, which is reported differently from a height that is present but zero or negative.
MapPtr metadata(const wchar_t* format, int width, int height, bool withHeight = true) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    b->setString(L"format", format);
    b->setInt(L"width", width);
    if (withHeight)
        b->setInt(L"height", height);
    // Three different values, so a swapped order would show when the texture's offset is read
    // back.
    const double offset[3] = {1, 2, 3};
    b->setFloatArray(L"offset", offset, 3);
    b->setString(L"unit", L"m");
    // Of another type than the builder takes: skipped without a report.
    b->setInt(L"scale", 7);
    return MapPtr(b->createAttributeMap());
}

// Arguments that the encodeTexture calls need but whose contents these tests do not examine.
struct Outputs {
    moxx::MOXUtils::ObjectPtr<mox::MemoryOutputCallbacks> callbacks{
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L"")};
    // The builder is a temporary that is gone once this initializer ends; noOptions holds the
    // finished map on its own.
    MapPtr noOptions{
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>(mox::AttributeMapBuilder::create())->createAttributeMap()};
};

TEST(EntryPoints, EncodeTextureHandsOneTextureToTheEncoder) {
    Started library;
    moxx::ExtensionManager::instance()->addFactory(new RecordingEncoderFactory());
    Outputs out;
    // One row of two RGB8 pixels: 2 * 1 * 3 = 6 bytes, each different so that a shifted or
    // reordered copy fails the memcmp.
    const std::uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    const MapPtr meta = metadata(L"RGB8", 2, 1);
    EXPECT_EQ(mox::encodeTexture(meta.get(), pixels, L"com.vorn.mox.test.RecordingEncoder", out.noOptions.get(),
                                 out.callbacks.get()),
              mox::STATUS_OK);
    // ASSERT rather than EXPECT, because element 0 is read next and does not exist if nothing was
    // encoded.
    ASSERT_EQ(recorded().content.size(), 1u);
    const auto texture = std::dynamic_pointer_cast<moxx::Texture>(recorded().content[0]);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getWidth(), 2u);
    EXPECT_EQ(texture->getHeight(), 1u);
    EXPECT_EQ(texture->getFormat(), moxx::Texture::RGB8);
    ASSERT_EQ(texture->getBufferSize(), 6u);
    EXPECT_EQ(std::memcmp(texture->getBuffer(), pixels, 6), 0);
    // The texture owns a copy of the pixels; its URI names the caller's block.
    EXPECT_NE(texture->getBuffer(), pixels);
    EXPECT_EQ(texture->getURI()->getScheme(), L"memory");
    EXPECT_EQ(texture->getURI()->getExtension(), L".raw");
    EXPECT_EQ(texture->getFloatArray(L"offset"), (std::vector<double>{1, 2, 3}));
    // The integer 7 stored under this key is ignored, so the value is {1, 1, 1}, as if no scale
    // had been given.
    EXPECT_EQ(texture->getFloatArray(L"scale"), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(texture->getString(L"unit"), L"m");
    // The record is static, so without this the texture would stay alive after the library object
    // of this test is gone.
    recorded().content.clear();
}

TEST(EntryPoints, EncodeTextureRefusesBadMetadataBeforeMakingAnEncoder) {
    Started library;
    moxx::ExtensionManager::instance()->addFactory(new RecordingEncoderFactory());
    Outputs out;
    // Four bytes are enough for the valid 2 by 2 GREY8 image further down. The refused cases
    // describe larger images, yet can share the block because they fail before a pixel is read.
    const std::uint8_t pixels[4] = {};
    const wchar_t* id = L"com.vorn.mox.test.RecordingEncoder";
    // Each case owns its metadata through MapPtr, which keeps the maps alive until the loop has
    // run.
    struct Case {
        MapPtr meta;
        mox::Status expected;
    };
    std::vector<Case> cases;
    cases.push_back({metadata(L"RGB8", 2, 1, false), mox::STATUS_KEY_NOT_FOUND});
    cases.push_back({metadata(L"XYZ", 1, 1), mox::STATUS_UNKNOWN_FORMAT});
    cases.push_back({metadata(L"RGB8", 0, 1), mox::STATUS_ILLEGAL_VALUE});
    cases.push_back({metadata(L"RGB8", 1, -5), mox::STATUS_ILLEGAL_VALUE});
    // 2^34 bytes: refused before anything is allocated or read.
    cases.push_back({metadata(L"RGBA8", 65536, 65536), mox::STATUS_ILLEGAL_VALUE});
    // 46341 * 46341 = 2147488281, just above the largest signed 32-bit value 2147483647, whereas
    // 46340 squared still fits. At one byte per pixel this is the smallest square that goes past
    // that limit.
    cases.push_back({metadata(L"GREY8", 46341, 46341), mox::STATUS_ILLEGAL_VALUE});
    for (const Case& c : cases)
        EXPECT_EQ(mox::encodeTexture(c.meta.get(), pixels, id, out.noOptions.get(), out.callbacks.get()), c.expected);
    EXPECT_EQ(recorded().created, 0);
    // Valid metadata, so that in the calls below only the one bad argument, or the stopped
    // library, can be the cause of the refusal.
    const MapPtr good = metadata(L"GREY8", 2, 2);
    EXPECT_EQ(mox::encodeTexture(nullptr, pixels, id, out.noOptions.get(), out.callbacks.get()),
              mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(mox::encodeTexture(good.get(), nullptr, id, out.noOptions.get(), out.callbacks.get()),
              mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(mox::encodeTexture(good.get(), pixels, id, out.noOptions.get(), nullptr), mox::STATUS_UNSPECIFIED_ERROR);
    // Everything but the ID is valid here, and an unknown encoder gets a status of its own.
    EXPECT_EQ(
        mox::encodeTexture(good.get(), pixels, L"com.vorn.mox.test.Nothing", out.noOptions.get(), out.callbacks.get()),
        mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(recorded().created, 0);
    library.shutdown();
    EXPECT_EQ(mox::encodeTexture(good.get(), pixels, id, out.noOptions.get(), out.callbacks.get()),
              mox::STATUS_NOT_INITIALIZED);
}

TEST(EntryPoints, PixelDataAndMetadataOfATexture) {
    Started library;
    // The decoder ignores the stream and yields the same 2 by 1 texture each time, so the stored
    // source "x" only has to exist.
    library.decoder(L"t.tex", mox::CT_TEXTURE, {L".tex"},
                    [](Results& results, std::istream&, mox::Cache*, const std::wstring& key, const moxx::ResolveMap*,
                       std::wstring&) {
                        auto* pixels = new std::uint8_t[6]{1, 2, 3, 4, 5, 6};
                        moxx::TextureBuilder builder;
                        results.push_back(
                            builder.createTexture(moxx::URI::create(key), 2, 1, moxx::Texture::RGB8, pixels));
                    });
    sources().put(L"test:/t.tex", "x");
    auto cache = makeCache();
    // One byte more than the texture's 6. The 0xEE filling shows which bytes a call wrote.
    std::uint8_t buffer[7];
    std::memset(buffer, 0xEE, sizeof buffer);
    // A size of 5 is below the 6 bytes needed: the call is refused and the first byte is still
    // 0xEE, so no partial copy was begun.
    EXPECT_EQ(mox::getTexturePixeldata(L"test:/t.tex", buffer, 5, cache.get()), mox::STATUS_BUFFER_TO_SMALL);
    EXPECT_EQ(buffer[0], 0xEE);
    // A larger buffer is accepted, but only 6 bytes are written and the seventh keeps its 0xEE.
    EXPECT_EQ(mox::getTexturePixeldata(L"test:/t.tex", buffer, 7, cache.get()), mox::STATUS_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 7), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0xEE}));
    // Starts with a value other than the expected one, so STATUS_OK must have been written by the
    // call.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const MapPtr meta(mox::createTextureMetadata(L"test:/t.tex", cache.get(), &status));
    ASSERT_NE(meta.get(), nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(meta->getInt(L"width"), 2);
    EXPECT_EQ(meta->getInt(L"height"), 1);
    EXPECT_STREQ(meta->getString(L"format"), L"RGB8");
    std::size_t count = 0;
    // The decoder sets no transform, yet the metadata reports one of six numbers.
    meta->getFloatArray(L"geoTransform", &count);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(mox::createTextureMetadata(L"test:/missing.tex", cache.get(), &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
    // After shutdown the cached texture is still served; an uncached one fails cleanly.
    library.shutdown();
    // Metadata needs the running library even for a cached texture. The pixel call below is
    // answered from the cache for t.tex and fails only for u.tex, which was never loaded.
    EXPECT_EQ(mox::createTextureMetadata(L"test:/t.tex", cache.get(), &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);
    EXPECT_EQ(mox::getTexturePixeldata(L"test:/t.tex", buffer, 6, cache.get()), mox::STATUS_OK);
    EXPECT_EQ(mox::getTexturePixeldata(L"test:/u.tex", buffer, 6, cache.get()), mox::STATUS_NOT_INITIALIZED);
}

TEST(EntryPoints, CreateResolveMapRefusesTextThatIsNoURI) {
    mox::Status status = mox::STATUS_OK;
    // Must come before Started. The same well-formed URI is tried again at the end, where the
    // running library gives a different status.
    EXPECT_EQ(mox::createResolveMap(L"file:/a.lmp", nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);
    Started library;
    testsupport::CapturingLogHandler log;
    EXPECT_EQ(mox::createResolveMap(L"not a uri", nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_INVALID_URI);
    // Compares the whole list, so a second message would fail the test just as a missing one
    // would.
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"The specified lmp URI 'not a uri' is not valid"});
    // No provider handles it: 1.
    EXPECT_EQ(mox::createResolveMap(L"file:/a.lmp", nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

// Assembler text for a small compiled rule. Both entries are methods of Lot; the is-attribute and
// is-rule marks decide whether the info lists them as attribute or rule.
const char* const RULE_FILE = R"(
class Lot
compiler-version 1.16
field public static height D
end
method height ()D
  is-attribute
  code
    ldc2_w 10.0
    dreturn
  end
end
method Lot ()V
  is-rule
  code
    return
  end
end
)";

TEST(EntryPoints, RuleFileInfoComesFromTheCompiledRule) {
    mox::Status status = mox::STATUS_OK;
    EXPECT_EQ(mox::createRuleFileInfo(L"test:/lot.lbc", nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);
    Started library;
    // A compiled-rule decoder of the test: reads and links the stream into the new content.
    library.decoder(L"t.lbc", mox::CT_LBC, {L".lbc"},
                    [](Results& results, std::istream& stream, mox::Cache*, const std::wstring&,
                       const moxx::ResolveMap*, std::wstring&) {
                        std::shared_ptr<moxx::LBC> content(moxx::LBC::create());
                        // The cast is unchecked and relies on LBC::create making an LBCImpl.
                        readAndLinkLBC(*static_cast<LBCImpl&>(*content).getLBC(), stream);
                        results.push_back(content);
                    });
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(RULE_FILE);
    // Built from an iterator range, because the bytes are binary and a zero among them would end a
    // C string early.
    sources().put(L"test:/lot.lbc", std::string(bytes.begin(), bytes.end()));
    auto cache = makeCache();
    const mox::RuleFileInfo* info = mox::createRuleFileInfo(L"test:/lot.lbc", cache.get(), &status);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    ASSERT_EQ(info->getAttributeCount(), 1u);
    EXPECT_STREQ(info->getAttribute(0)->getName(), L"height");
    ASSERT_EQ(info->getRuleCount(), 1u);
    EXPECT_STREQ(info->getRule(0)->getName(), L"Lot");
    // A copy: it outlives the cached rule.
    cache.reset();
    EXPECT_STREQ(info->getRule(0)->getName(), L"Lot");
    // The info is a raw pointer that the caller releases through destroy(); it must not be used
    // afterwards.
    info->destroy();

    EXPECT_EQ(mox::createRuleFileInfo(L"test:/missing.lbc", nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

} // namespace
