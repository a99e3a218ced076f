/*
 * Checks the public texture API by building small textures through moxx::TextureBuilder and
 * reading them back as moxx::Texture, plus a few cases that wrap a util::Texture record in
 * TextureImpl directly. Metadata set on a builder stays with it from one createTexture call to the
 * next, until createTextureAndReset clears it. Size, format and pixels come from the arguments of
 * the create call, not from setters. Errors arrive in several forms, and the tests tell them
 * apart: StatusException with a status code, std::invalid_argument, std::domain_error and
 * std::bad_cast.
 */
#include "core/moxx/materials/MaterialImpl.h"
#include "core/moxx/materials/TextureImpl.h"
#include "moxx/StatusException.h"
#include "moxx/TextureBuilder.h"
#include "util/materials/SimpleTexture.h"
#include "util/materials/TextureHeader.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <typeinfo>

namespace {

using moxx::Texture;

// Returns a new[] array that the caller passes on to the builder; the tests do not free it
// themselves.
std::uint8_t* pixelsOf(std::initializer_list<std::uint8_t> bytes) {
    auto* block = new std::uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), block);
    return block;
}

// Builds a texture with zeroed pixels of the right size, by default one RGB8 pixel of 3 bytes. The
// URI is the same for each call, so two results differ neither in name nor in pixels.
std::shared_ptr<Texture> build(moxx::TextureBuilder& builder, std::uint32_t w = 1, std::uint32_t h = 1,
                               Texture::PixelFormat format = Texture::RGB8) {
    // Widening w first makes the whole product a size_t calculation; 2 x 1 in RGBA8 gives 8 bytes.
    const std::size_t size = std::size_t(w) * h * Texture::getBytesPerPixel(format);
    // The trailing () zero-fills the array. Without it the contents, and so the content hash,
    // would be indeterminate.
    auto* pixels = new std::uint8_t[size]();
    return builder.createTexture(moxx::URI::create(L"memory://tex"), w, h, format, pixels);
}

// Turns the outcome of f into a status: the code of a StatusException, or STATUS_OK if f returns.
// Exceptions of unrelated types pass through and fail the test, so this also checks the kind of
// exception.
template <typename F> mox::Status statusOf(F&& f) {
    try {
        f();
    } catch (const moxx::StatusException& e) {
        return e.getStatus();
    }
    return mox::STATUS_OK;
}

// The largest finite double, which marks a channel without a no-data value. It is an ordinary
// number, so it can be compared with ==, unlike NaN.
const double NONE = std::numeric_limits<double>::max();

TEST(TextureApi, DefaultMetadata) {
    moxx::TextureBuilder builder;
    const auto texture = build(builder);
    EXPECT_EQ(texture->getFloatArray(L"offset"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(texture->getFloatArray(L"scale"), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(texture->getFloatArray(L"noDataValue"), (std::vector<double>{NONE, NONE, NONE}));
    EXPECT_EQ(Texture::METADATA_NODATAVALUE_NONE, 1.7976931348623157e308);
    EXPECT_EQ(texture->getFloatArray(L"geoTransform"), (std::vector<double>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(texture->getString(L"unit"), L"");
    EXPECT_EQ(texture->getString(L"projectionRef"), L"");
    EXPECT_EQ(texture->getString(L"format"), L"RGB8");
    EXPECT_EQ(texture->getInt(L"width"), 1);
    // Comparing vectors checks the order of the keys as well as their names.
    EXPECT_EQ(texture->getKeys(),
              (std::vector<std::wstring>{L"width", L"height", L"bytesPerPixel", L"depth", L"format", L"offset",
                                         L"scale", L"noDataValue", L"geoTransform", L"unit", L"projectionRef"}));
    // Both textures are alive while the addresses are compared, so equal addresses mean one key
    // list shared by all of them, not one per texture.
    EXPECT_EQ(&texture->getKeys(), &build(builder)->getKeys());
}

TEST(TextureApi, PixelFormatHelpers) {
    struct Row {
        Texture::PixelFormat format;
        const wchar_t* name;
        int bytes, channels;
        bool alpha;
    };
    // Each row is checked in both directions, name to format and format to name, so a format added
    // to one conversion only would show up here once it has a row.
    const Row rows[] = {{Texture::GREY8, L"GREY8", 1, 1, false},
                        {Texture::GREY16, L"GREY16", 2, 1, false},
                        {Texture::RGB8, L"RGB8", 3, 3, false},
                        {Texture::RGBA8, L"RGBA8", 4, 4, true},
                        {Texture::FLOAT32, L"FLOAT32", 4, 1, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(Texture::getFormatFromString(r.name), r.format);
        EXPECT_EQ(Texture::getFormatAsString(r.format), r.name);
        EXPECT_EQ(Texture::getBytesPerPixel(r.format), r.bytes);
        EXPECT_EQ(Texture::getChannelCount(r.format), r.channels);
        EXPECT_EQ(Texture::hasAlpha(r.format), r.alpha);
    }
    EXPECT_EQ(Texture::getFormatAsNarrowString(Texture::FLOAT32), "FLOAT32");
    // Names must match exactly: wrong case, a trailing space, a mere prefix and the empty string
    // are all unknown formats.
    for (const wchar_t* text : {L"rgb8", L"RGB", L"RGB8 ", L"", L"RGBA"})
        EXPECT_EQ(statusOf([&] { Texture::getFormatFromString(text); }), mox::STATUS_UNKNOWN_FORMAT);
    EXPECT_EQ(statusOf([] { Texture::getFormatFromString(nullptr); }), mox::STATUS_UNKNOWN_FORMAT);

    // A number that stands for none of the five formats. The helpers differ in how they refuse it:
    // hasAlpha and getFormatAsString throw a StatusException, while getBytesPerPixel and
    // getChannelCount throw std::invalid_argument, which statusOf would not catch.
    const auto bad = static_cast<Texture::PixelFormat>(6);
    EXPECT_EQ(statusOf([&] { Texture::hasAlpha(bad); }), mox::STATUS_UNKNOWN_FORMAT);
    EXPECT_EQ(statusOf([&] { Texture::getFormatAsString(bad); }), mox::STATUS_UNKNOWN_FORMAT);
    for (const std::function<void()>& f : std::vector<std::function<void()>>{[&] { Texture::getBytesPerPixel(bad); },
                                                                             [&] { Texture::getChannelCount(bad); }}) {
        try {
            f();
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid pixel format");
        }
    }
}

TEST(TextureApi, BuilderTextsAreCutToTheirFields) {
    moxx::TextureBuilder builder;
    // The header fields hold 32 and 1024 bytes, and the builder keeps the last byte of each for
    // the terminator, so 31 and 1023 characters survive.
    builder.setString(L"unit", std::wstring(40, L'm'));
    builder.setString(L"projectionRef", std::wstring(2000, L'p'));
    auto texture = build(builder);
    EXPECT_EQ(texture->getString(L"unit"), std::wstring(31, L'm'));
    EXPECT_EQ(texture->getString(L"projectionRef"), std::wstring(1023, L'p'));
    // Stored as UTF-8 and read back byte by byte; a cut may split a sequence.
    builder.setString(L"unit", std::wstring(30, L'a') + L"\u00e9");
    // The accented letter takes two bytes in UTF-8, C3 A9, making 32 bytes with the 30 letters
    // before it. Only 31 fit, so A9 is dropped and the lone C3 reads back as U+00C3.
    texture = build(builder);
    EXPECT_EQ(texture->getString(L"unit"), std::wstring(30, L'a') + L"\u00c3");
}

TEST(TextureApi, BuilderArraysOverwriteLeadingElements) {
    moxx::TextureBuilder builder;
    // Two values replace only the first two of the default {0, 1, 0, 0, 0, 1}; the other four
    // stay. Values past the end of a field are ignored, as with the five given for the
    // three-element scale, and an empty list changes nothing.
    builder.setFloatArray(L"geoTransform", {5, 6});
    builder.setFloatArray(L"scale", {2, 3, 4, 5, 6});
    builder.setFloatArray(L"offset", {});
    const auto texture = build(builder);
    EXPECT_EQ(texture->getFloatArray(L"geoTransform"), (std::vector<double>{5, 6, 0, 0, 0, 1}));
    EXPECT_EQ(texture->getFloatArray(L"scale"), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(texture->getFloatArray(L"offset"), (std::vector<double>{0, 0, 0}));
}

TEST(TextureApi, BuilderKeepsOrResetsItsMetadata) {
    moxx::TextureBuilder builder;
    builder.setString(L"unit", L"m");
    // Two textures from one builder, with different sizes and formats, both carry the unit; only
    // the metadata is carried over, not the dimensions.
    const auto first = build(builder, 2, 1, Texture::RGBA8);
    const auto second = build(builder, 1, 3, Texture::GREY8);
    EXPECT_EQ(first->getString(L"unit"), L"m");
    EXPECT_EQ(second->getString(L"unit"), L"m");
    EXPECT_EQ(second->getWidth(), 1u);
    EXPECT_EQ(second->getHeight(), 3u);
    // For RGBA8, depth and bytesPerPixel both read 4, and the buffer holds 2 * 1 * 4 = 8 bytes.
    EXPECT_EQ(first->getInt(L"depth"), 4);
    EXPECT_EQ(first->getInt(L"bytesPerPixel"), 4);
    EXPECT_EQ(first->getBufferSize(), 8u);

    // The reset happens after the texture has received the metadata: this one still has the unit,
    // the next one has the default.
    const auto last =
        builder.createTextureAndReset(moxx::URI::create(L"memory://x"), 1, 1, Texture::GREY8, pixelsOf({9}));
    EXPECT_EQ(last->getString(L"unit"), L"m");
    EXPECT_EQ(build(builder)->getString(L"unit"), L"");
}

TEST(TextureApi, ContentHashIsTheMD5OfThePixels) {
    if (!testsupport::haveProgram("md5sum"))
        MOX_SKIP_WITHOUT_CHECKER("md5sum not installed");
    moxx::TextureBuilder builder;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The texture gets its own copy, so the vector stays an independent reference for the file and
    // for the final memcmp.
    auto* pixels = new std::uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), pixels);
    const auto texture = builder.createTexture(moxx::URI::create(L"memory://h"), 2, 2, Texture::RGB8, pixels);

    // The digest can be fetched as blind data, yet hasKey denies it, and it is absent from getKeys
    // and unknown to getType.
    EXPECT_FALSE(texture->hasKey(L"/core/MD5Hash"));
    const auto* digest = static_cast<const std::uint8_t*>(texture->getBlindData(L"/core/MD5Hash"));
    ASSERT_NE(digest, nullptr);
    std::string hex;
    // Two hex digits and the terminator.
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    testsupport::TempDir dir;
    const auto file = dir.path() / "pixels.bin";
    testsupport::writeFileBytes(file, bytes.data(), bytes.size());
    const auto result = testsupport::runCommand("md5sum " + testsupport::shellQuote(file.string()));
    ASSERT_EQ(result.exitCode, 0);
    // md5sum prints the 32 hex digits first and the file name after them.
    EXPECT_EQ(result.output.substr(0, 32), hex);
    EXPECT_EQ(texture->getBuffer(), texture->getBuffer());
    EXPECT_EQ(std::memcmp(texture->getBuffer(), bytes.data(), bytes.size()), 0);
}

TEST(TextureApi, UnknownKeysAndSettersFail) {
    moxx::TextureBuilder builder;
    const auto texture = build(builder);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Asking for an existing key with the wrong type fails just like an unknown key. The message
    // names the requested type between "unknown" and "key"; getType requests none, which leaves
    // the two spaces in its messages.
    const Case cases[] = {
        {[&] { texture->getType(L"nope"); }, "unknown  key 'nope'"},
        {[&] { texture->getType(L"/core/MD5Hash"); }, "unknown  key '/core/MD5Hash'"},
        {[&] { texture->getInt(L"format"); }, "unknown int key 'format'"},
        {[&] { texture->getBool(L"width"); }, "unknown bool key 'width'"},
        {[&] { texture->getFloat(L"width"); }, "unknown float key 'width'"},
        {[&] { texture->getString(L"width"); }, "unknown string key 'width'"},
        {[&] { texture->getFloatArray(L"unit"); }, "unknown float array key 'unit'"},
        {[&] { texture->getIntArray(L"width"); }, "unknown int array key 'width'"},
        {[&] { texture->getBoolArray(L"width"); }, "unknown bool array key 'width'"},
        {[&] { texture->getStringArray(L"unit"); }, "unknown string array key 'unit'"},
        {[&] { texture->getBlindData(L"md5"); }, "unknown blind data key 'md5'"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(texture->getType(L"geoTransform"), moxx::Attributable::PT_FLOAT_ARRAY);
    EXPECT_EQ(texture->getType(L"height"), moxx::Attributable::PT_INT);

    // The builder's setters report through StatusException instead. Width and format are refused
    // although they are readable keys, since the create call fixes them, and a settable key is
    // refused when the type is wrong.
    EXPECT_EQ(statusOf([&] { builder.setInt(L"width", 3); }), mox::STATUS_KEY_NOT_SUPPORTED);
    EXPECT_EQ(statusOf([&] { builder.setString(L"format", L"RGB8"); }), mox::STATUS_KEY_NOT_SUPPORTED);
    EXPECT_EQ(statusOf([&] { builder.setFloatArray(L"unit", {1}); }), mox::STATUS_KEY_NOT_SUPPORTED);
    EXPECT_EQ(statusOf([&] { builder.setBlindData(L"x", nullptr); }), mox::STATUS_KEY_NOT_SUPPORTED);
    // A payload over a finished texture refuses even the keys and types the builder accepts, so
    // metadata cannot be changed through it after the build.
    detail::TexturePayload payload(dynamic_cast<const TextureImpl&>(*texture).getUtilTexture());
    EXPECT_EQ(statusOf([&] { payload.setString(L"unit", L"m"); }), mox::STATUS_KEY_NOT_SUPPORTED);
    EXPECT_EQ(statusOf([&] { payload.setFloatArray(L"scale", {1}); }), mox::STATUS_KEY_NOT_SUPPORTED);
}

TEST(TextureApi, EqualityIsByTextureObject) {
    moxx::TextureBuilder builder;
    const auto a = build(builder);
    const auto b = build(builder); // identical pixels, another texture
    const auto& record = dynamic_cast<const TextureImpl&>(*a).getUtilTexture();
    // A second wrapper around the same record, which must count as the same texture.
    const TextureImpl again(record);
    EXPECT_TRUE(*a == again);
    EXPECT_TRUE(a->isEqual(again));
    EXPECT_FALSE(*a == *b);
    EXPECT_TRUE(*a != *b);
    // Exactly one of the two comparisons must hold, so distinct textures have an order; which one
    // comes first is left open.
    EXPECT_NE(*a < *b, *b < *a);
    EXPECT_EQ(again.getURI()->getWideString(), L"memory://tex");
    EXPECT_TRUE(again.isValid());

    const MaterialImpl material;
    EXPECT_FALSE(*a == material);
    // Equality with another kind of object is simply false, but an order between a texture and a
    // material does not exist, so < throws.
    EXPECT_THROW((void)(*a < material), std::bad_cast);

    // A wrapper of no texture.
    const TextureImpl none(std::shared_ptr<const util::Texture>{});
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.getBuffer(), nullptr);
    EXPECT_EQ(none.getBufferSize(), 0u);
    EXPECT_FALSE(none.getURI()->isValid());
}

// Pixel data must be there when the texture has pixels; sizes are checked in 64 bits.
TEST(TextureApi, MissingOrOversizedPixelsAreRefused) {
    moxx::TextureBuilder builder;
    builder.setString(L"unit", L"m");
    try {
        builder.createTexture(moxx::URI::create(L"memory://n"), 2, 2, Texture::GREY8, nullptr);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "texture pixel data is null");
    }
    try {
        // 65536 * 65536 is 2^32 bytes. The pixels are null here too, so the message shows that the
        // size is checked before the pointer. A refused call must also skip the reset, which the
        // unit check at the end confirms.
        builder.createTextureAndReset(moxx::URI::create(L"memory://n"), 65536, 65536, Texture::GREY8, nullptr);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "texture too large");
    }
    // Width 0 means no pixel bytes, so null is accepted.
    const auto empty = builder.createTexture(moxx::URI::create(L"memory://e"), 0, 5, Texture::GREY8, nullptr);
    EXPECT_EQ(empty->getBufferSize(), 0u);
    EXPECT_EQ(empty->getString(L"unit"), L"m"); // the refused calls changed nothing
}

// A header from elsewhere (the blob cache) is read within its fields and sizes in 64 bits.
TEST(TextureApi, ForeignHeadersAreReadSafely) {
    // A texture that has a header but no pixel data. It installs the header itself, so no
    // constructor looks at the size first.
    class HeaderOnly : public util::Texture {
    public:
        explicit HeaderOnly(const util::TextureHeader& fields) : util::Texture(L"memory://h", true, nullptr) {
            auto* bytes = new std::uint8_t[util::TEXTURE_HEADER_SIZE];
            std::memcpy(bytes, &fields, util::TEXTURE_HEADER_SIZE);
            header = std::make_shared<util::UInt8ArrayDatablock>(bytes, util::TEXTURE_HEADER_SIZE);
        }
        std::shared_ptr<util::Datablock> getPixelData() const override { return nullptr; }
    };
    util::TextureHeader fields;
    // Fills both text fields to the last byte, leaving no terminator. Reading must stop at the end
    // of the field, giving 32 and 1024 characters, one more than the builder ever stores.
    std::memset(fields.unit, 'u', sizeof fields.unit);
    std::memset(fields.projectionRef, 'p', sizeof fields.projectionRef);
    fields.width = 65536;
    fields.height = 65536;
    fields.format = 1;
    // Wrapping the oversized header succeeds; the size is refused only when getBufferSize computes
    // it.
    const TextureImpl texture(std::make_shared<HeaderOnly>(fields));
    EXPECT_EQ(texture.getString(L"unit"), std::wstring(32, L'u'));
    EXPECT_EQ(texture.getString(L"projectionRef"), std::wstring(1024, L'p'));
    try {
        texture.getBufferSize(); // 4 GiB: a 32-bit product would give 0
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "texture too large");
    }
}

} // namespace
