/*
 * Runs the VASK encoder from textures and options to the bytes it hands to the output callbacks,
 * and reads those bytes back in both formats to check values, validity and row order. The fixture
 * owns the output, which keeps the bytes of each opened entity and can be told to fail an open, a
 * write or a close. That output accumulates over the encodes of a test, so a test that encodes
 * more than once clears or replaces it in between. The remaining tests cover refused input,
 * reported failures, and the options the encoder declares and validates.
 */
#include "EncoderSupport.h"
#include "TextureSupport.h"
#include "VaskSupport.h"

#include "common/EncoderOptions.h"
#include "mox/OutputCallbacks.h"
#include "moxx/StatusException.h"
#include "testsupport/CapturingLogHandler.h"
#include "vask/VaskEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace codecstest;
using namespace vasktest;
using moxx::Texture;
using nlohmann::json;
using Set = std::function<void(mox::AttributeMapBuilder&)>;

const std::wstring ID = L"com.vorn.mox.codecs.VaskEncoder";

// Output that keeps the bytes written per entity, and can fail writes.
class BlobOutput : public RecordingOutput {
public:
    std::vector<Bytes> entities;
    mox::Status writeStatus = mox::STATUS_OK;
    std::uint64_t open(const wchar_t* id, mox::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, mox::Status* status) override {
        const std::uint64_t handle = RecordingOutput::open(id, type, name, encoding, mode, status);
        // A failed open adds no entity, so the list holds just the outputs that were really
        // opened.
        if (*status == mox::STATUS_OK)
            entities.emplace_back();
        return handle;
    }
    mox::Status write(std::uint64_t, const std::uint8_t* data, std::size_t size) override {
        calls.push_back(L"write");
        // The handle is ignored and the data goes to the entity opened last, which is enough while
        // one is open at a time. A successful open must come first, as back() needs an entity. A
        // failing write is still recorded as a call but stores nothing.
        if (writeStatus == mox::STATUS_OK)
            entities.back().insert(entities.back().end(), data, data + size);
        return writeStatus;
    }
};

std::string bytesOf(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

template <class T> std::string pixels(const std::vector<T>& values) {
    // The values are copied as they lie in memory, so the string has sizeof(T) bytes for each of
    // them.
    std::string out(values.size() * sizeof(T), '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

std::shared_ptr<Texture> grey8(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& values,
                               const std::vector<double>& noData = {}) {
    return madeTexture(w, h, Texture::GREY8, bytesOf(values), nullptr, [&](moxx::TextureBuilder& b) {
        // An empty list leaves the metadata key out altogether, which is the case of a texture
        // without a no-data value.
        if (!noData.empty())
            b.setFloatArray(Texture::METADATA_KEY_NODATAVALUE, noData);
    });
}

// A real one-pixel texture that claims a width beyond the 32-bit signed range: the converters
// must refuse it before they read a pixel.
class OversizedTexture final : public Texture {
public:
    explicit OversizedTexture(std::shared_ptr<Texture> pixel) : inner(std::move(pixel)) {}
    const std::vector<std::wstring>& getKeys() const override { return inner->getKeys(); }
    bool hasKey(const std::wstring& k) const override { return inner->hasKey(k); }
    std::uint8_t getType(const std::wstring& k) const override { return inner->getType(k); }
    std::uint8_t getBool(const std::wstring& k) const override { return inner->getBool(k); }
    std::int32_t getInt(const std::wstring& k) const override { return inner->getInt(k); }
    double getFloat(const std::wstring& k) const override { return inner->getFloat(k); }
    const std::wstring& getString(const std::wstring& k) const override { return inner->getString(k); }
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& k) const override {
        return inner->getBoolArray(k);
    }
    const std::vector<std::int32_t>& getIntArray(const std::wstring& k) const override { return inner->getIntArray(k); }
    const std::vector<double>& getFloatArray(const std::wstring& k) const override { return inner->getFloatArray(k); }
    const std::vector<std::wstring>& getStringArray(const std::wstring& k) const override {
        return inner->getStringArray(k);
    }
    void* getBlindData(const std::wstring& k) const override { return inner->getBlindData(k); }
    // Comparison is by identity, so this texture never equals the pixel texture it forwards to.
    bool operator==(const moxx::ComparableContent& o) const override { return this == &o; }
    bool isEqual(const moxx::ComparableContent& o) const override { return this == &o; }
    bool operator!=(const moxx::ComparableContent& o) const override { return this != &o; }
    bool operator<(const moxx::ComparableContent& o) const override { return this < &o; }
    std::shared_ptr<moxx::URI> getURI() const override { return inner->getURI(); }
    bool isValid() const override { return true; }
    // The buffer is still that of the single inner pixel, so a converter that trusted the claimed
    // width would read far past its end.
    const std::uint8_t* getBuffer() const override { return inner->getBuffer(); }
    std::size_t getBufferSize() const override { return inner->getBufferSize(); }
    // This is 2^31, one more than the largest signed 32-bit value.
    std::uint32_t getWidth() const override { return 0x80000000u; }
    std::uint32_t getHeight() const override { return 1; }
    PixelFormat getFormat() const override { return inner->getFormat(); }
    const std::wstring& getPayloadString() const override { return inner->getPayloadString(); }

private:
    std::shared_ptr<Texture> inner;
};

struct VaskEncoderTest : ::testing::Test {
    StartedCodecs started;
    BlobOutput output;

    // Encodes into the fixture's output with a new encoder for each call. With validated set, the
    // options first go through the encoder's validator, which fills in defaults and mends some
    // values; without it, they reach the encoder exactly as set, which exercises the encoder's own
    // checks.
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& textures, const Set& set = nullptr,
                bool validated = true) {
        // Declared before the encoder, so that the options outlive it.
        MapPtr options;
        if (validated) {
            options = encoderOptions(ID, set);
        } else {
            BuilderPtr b(mox::AttributeMapBuilder::create());
            if (set)
                set(*b);
            options = MapPtr(b->createAttributeMap());
        }
        VaskEncoder encoder(ID, options.get(), &output);
        encoder.encode(textures);
    }
    Bytes only() const {
        EXPECT_EQ(output.entities.size(), 1u);
        // The check above does not stop the test, so an empty result stands in for an entity that
        // was not written.
        return output.entities.empty() ? Bytes{} : output.entities[0];
    }
};

Set version2 = [](mox::AttributeMapBuilder& b) { b.setString(L"vaskVersion", L"VASK_V2"); };

std::vector<std::uint8_t> ramp(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t k = 0; k < n; ++k)
        v[k] = static_cast<std::uint8_t>((k * 37) % 251);
    return v;
}

TEST_F(VaskEncoderTest, DefaultsWriteTheFirstFormatWithItsSlack) {
    const auto values = ramp(12 * 7);
    encode({grey8(12, 7, values)});
    // The number after the name changes with the existingFiles option: it is 0 for the default
    // here and 1 when SKIP is set.
    EXPECT_EQ(output.calls.front(), L"open texture.ext 0");
    const Bytes entity = only();
    const json read = readVask1({entity});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["maxError"].get<double>(), 0.10000000149011612);
    // The reader stops 3 bytes before the end of the entity, and those bytes must be zero and not
    // left uninitialised.
    EXPECT_EQ(read[0]["bytesRead"].get<std::size_t>() + 3, entity.size());
    EXPECT_TRUE(std::all_of(entity.end() - 3, entity.end(), [](std::uint8_t b) { return b == 0; }));
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR(read[0]["values"][k].get<double>(), values[k], 0.1) << k;
}

TEST_F(VaskEncoderTest, TheVersionOptionPicksTheFormat) {
    const auto values = ramp(9 * 9);
    encode({grey8(9, 9, values)}, version2);
    const Bytes v2 = only();
    const json read = readVask2({v2});
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0]["blobs"].size(), 1u);
    // Unlike the first format, the second has no spare bytes after the blob.
    EXPECT_EQ(read[0]["blobs"][0]["blobLength"].get<std::size_t>(), v2.size()) << "exactly the blob";
    EXPECT_EQ(read[0]["blobs"][0]["dataType"], 1);

    // An unknown version must end up as the first format on both paths: the validator replaces it,
    // and without validation the encoder itself falls back. The entity then begins with the first
    // format's signature.
    for (const bool validated : {true, false}) {
        output.entities.clear();
        encode(
            {grey8(9, 9, values)}, [](auto& b) { b.setString(L"vaskVersion", L"VASK_V3"); }, validated);
        const Bytes entity = only();
        ASSERT_GE(entity.size(), 10u);
        EXPECT_EQ(std::string(entity.begin(), entity.begin() + 10), "CntZImage ") << validated;
    }
}

TEST_F(VaskEncoderTest, ValidationMendsTheNameAndTheVersionOnly) {
    // The empty name and the unknown version are replaced by their defaults, while the error bound
    // is left as it is. Refusing a negative bound is left to the encoder, as a later test shows.
    const MapPtr options = encoderOptions(ID, [](auto& b) {
        b.setString(L"textureName", L"");
        b.setString(L"vaskVersion", L"VASK_V9");
        b.setFloat(L"textureMaxError", -2.0);
    });
    EXPECT_EQ(common::readString(options.get(), L"textureName", L"?"), L"texture.ext");
    EXPECT_EQ(common::readString(options.get(), L"vaskVersion", L"?"), L"VASK_V1");
    EXPECT_EQ(options->getFloat(L"textureMaxError"), -2.0) << "a negative error passes validation";
    const MapPtr two = encoderOptions(ID, version2);
    EXPECT_EQ(common::readString(two.get(), L"vaskVersion", L"?"), L"VASK_V2");
}

TEST_F(VaskEncoderTest, NoDataPixelsBecomeInvalid) {
    struct Case {
        const char* what;
        std::shared_ptr<Texture> texture;
        std::vector<int> invalid;
    };
    const std::vector<std::uint16_t> grey16 = {65535, 3, 65535, 7, 1000, 65534};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> floats = {nan, 1.5f, -2.0f, nan, 9.0f, 9.25f};
    auto meta = [](double v) {
        return [v](moxx::TextureBuilder& b) { b.setFloatArray(Texture::METADATA_KEY_NODATAVALUE, {v, v, v}); };
    };
    // In the 511 case the low byte is 255, so pixel 0 is marked, while the pixel of value 0 stays
    // valid although the list goes on with zeros: the first value decides. The value 2^32 + 255
    // has the same low byte but marks nothing. NaN pixels are invalid with or without a no-data
    // value, and 65534 and 9.0 show that close values stay valid.
    const Case cases[] = {
        {"grey8 no-data 255", grey8(3, 2, {255, 0, 255, 4, 5, 254}, {255, 255, 255}), {0, 2}},
        {"grey8 without no-data: 0 is valid", grey8(3, 2, {0, 0, 255, 4, 5, 254}), {}},
        {"grey8 no-data 511: its low byte", grey8(3, 2, {255, 0, 3, 4, 5, 254}, {511, 0, 0}), {0}},
        {"grey8 no-data beyond 32 bits marks nothing", grey8(3, 2, {255, 0, 3, 4, 5, 0}, {4294967296.0 + 255}), {}},
        {"grey16 no-data 65535.0", madeTexture(3, 2, Texture::GREY16, pixels(grey16), nullptr, meta(65535.0)), {0, 2}},
        {"float32 NaN pixels", madeTexture(3, 2, Texture::FLOAT32, pixels(floats)), {0, 3}},
        {"float32 no-data 9.25", madeTexture(3, 2, Texture::FLOAT32, pixels(floats), nullptr, meta(9.25)), {0, 3, 5}},
    };
    for (const Case& c : cases) {
        // The formats store validity in different ways, so each texture goes through both: the
        // second reports a validity flag for each pixel, the first a count that is 0 for an
        // invalid one.
        for (const bool v2 : {false, true}) {
            output.entities.clear();
            encode({c.texture}, v2 ? version2 : Set{});
            std::vector<int> invalid;
            if (v2) {
                const json read = readVask2({only()});
                for (int k = 0; k < 6; ++k)
                    if (read[0]["blobs"][0]["validity"][k] == 0)
                        invalid.push_back(k);
            } else {
                const json read = readVask1({only()});
                for (int k = 0; k < 6; ++k)
                    if (read[0]["counts"][k] == 0.0)
                        invalid.push_back(k);
            }
            EXPECT_EQ(invalid, c.invalid) << c.what << (v2 ? " (v2)" : " (v1)");
        }
    }
}

TEST_F(VaskEncoderTest, FlippingMakesTheFirstTextureRowTheLastImageRow) {
    const std::vector<std::uint8_t> values = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    // The option reverses the order of the rows and leaves the columns within a row as they are.
    auto flip = [](auto& b) { b.setBool(L"textureFlipH", true); };
    encode({grey8(3, 4, values)}, flip);
    const json v1 = readVask1({only()});
    output.entities.clear();
    encode({grey8(3, 4, values)}, [&](auto& b) {
        flip(b);
        version2(b);
    });
    const json v2 = readVask2({only()});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            // Image row r comes from texture row 3 - r, so row 0 must hold 40, 41 and 42.
            const double expected = values[static_cast<std::size_t>((3 - r) * 3 + c)];
            EXPECT_NEAR(v1[0]["values"][r * 3 + c].get<double>(), expected, 0.1) << r << "," << c;
            // The second format gives these 8-bit values back exactly under the default error
            // bound, while the first is held to within 0.1.
            EXPECT_EQ(v2[0]["blobs"][0]["values"][r * 3 + c].get<double>(), expected) << r << "," << c;
        }
}

TEST_F(VaskEncoderTest, TexturesItCannotTakeAreRefusedBeforeAnyOutput) {
    // A texture with several channels is refused with a standard exception and not with a status,
    // so it needs its own handler.
    try {
        encode({madeTexture(2, 2, Texture::RGB8, std::string(12, 'x'))});
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Multi band textures are not (yet) supported.");
    }
    // Returns the status the encoder threw, or 0 when it did not throw. Validation is switched off
    // so that the error bounds arrive unchanged.
    auto statusOf = [&](const std::vector<std::shared_ptr<moxx::Content>>& textures, const Set& set) {
        try {
            encode(textures, set, false);
        } catch (const moxx::StatusException& e) {
            return static_cast<int>(e.getStatus());
        }
        return 0;
    };
    const auto good = grey8(2, 2, {1, 2, 3, 4});
    // The good texture comes first, so a zero count of opens below proves that the whole list is
    // checked before the first one is written.
    EXPECT_EQ(statusOf({good, nullptr}, nullptr), mox::STATUS_ILLEGAL_VALUE) << "a missing texture";
    // NaN needs a case of its own, because a plain test for less than zero is false for it.
    for (const double bad : {-0.25, std::nan("")})
        EXPECT_EQ(statusOf({good}, [bad](auto& b) { b.setFloat(L"textureMaxError", bad); }), mox::STATUS_ILLEGAL_VALUE)
            << bad;
    EXPECT_EQ(output.opens, 0u);
    encode({});
    EXPECT_EQ(output.opens, 0u) << "an empty list writes nothing";
}

TEST_F(VaskEncoderTest, ImagesTheCodecsCannotTakeFailBeforeAnyOutput) {
    const auto huge = std::make_shared<OversizedTexture>(grey8(1, 1, {7}));
    struct Case {
        Set options;
        mox::Status status;
        const char* message;
    };
    // Each format refuses the width in its own way: the first cannot allocate the image, and the
    // second passes on the status of its codec. The messages are searched for a fragment, so the
    // rest of their wording is free to change.
    for (const Case& c : {Case{nullptr, mox::STATUS_OUT_OF_MEM, "cannot be held"},
                          Case{version2, mox::STATUS_ENCODE_FAILED, "codec status 2"}}) {
        try {
            encode({huge}, c.options);
            ADD_FAILURE() << "no throw";
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), c.status);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The encoding must be complete before the output is opened, otherwise a refused image would
    // leave an empty file behind.
    EXPECT_EQ(output.opens, 0u);
}

TEST_F(VaskEncoderTest, OutputFailuresAreReportedWithTheCallbacksStatus) {
    const auto texture = grey8(2, 2, {1, 2, 3, 4});
    // The handler collects messages for the whole test, which lets the last check find the one
    // logged by the first failure case.
    testsupport::CapturingLogHandler log;
    // With SKIP, a file that already exists is not an error: the encoder logs that it skips the
    // write and returns normally.
    output.openStatus = mox::STATUS_FILE_ALREADY_EXISTS;
    EXPECT_NO_THROW(encode({texture}, [](auto& b) { b.setString(L"existingFiles", L"SKIP"); }));
    EXPECT_EQ(output.calls.front(), L"open texture.ext 1");
    EXPECT_TRUE(logged(log, L"Must not overwrite, skipping write operation of 'texture.ext'."));

    struct Case {
        mox::Status open, write, close;
        std::size_t closes;
    };
    // The cases fail one step each, in the order the encoder takes them. A failed open leaves
    // nothing to close; a failed write still needs its close; a failed close is not tried again.
    for (const Case c : {Case{mox::STATUS_COULD_NOT_OPEN_FILE, mox::STATUS_OK, mox::STATUS_OK, 0},
                         Case{mox::STATUS_OK, mox::STATUS_FILE_WRITE_FAILED, mox::STATUS_OK, 1},
                         Case{mox::STATUS_OK, mox::STATUS_OK, mox::STATUS_COULD_NOT_CLOSE_FILE, 1}}) {
        // Replacing the output resets its counters, calls and entities, so the counts below belong
        // to this case alone.
        output = BlobOutput();
        output.openStatus = c.open;
        output.writeStatus = c.write;
        output.closeStatus = c.close;
        const mox::Status expected = c.open != mox::STATUS_OK ? c.open : c.write != mox::STATUS_OK ? c.write : c.close;
        try {
            // The texture is passed twice so that the count of opens shows whether the encoder
            // stops at the first failure.
            encode({texture, texture});
            ADD_FAILURE() << "no throw for " << expected;
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), expected);
        }
        EXPECT_EQ(output.closes, c.closes) << "an opened entity is closed before the throw";
        EXPECT_EQ(output.opens, 1u) << "the second texture is not written";
    }
    // Only the start is compared, because the status number follows it.
    EXPECT_TRUE(loggedStart(log, L"Could not open texture file for writing at texture.ext; got error status: "));
}

TEST_F(VaskEncoderTest, TheEncoderInformationDeclaresItsOptions) {
    const mox::EncoderInfo* info = mox::createEncoderInfo(ID.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getName(), L"VASK Encoder");
    EXPECT_STREQ(info->getDescription(), L"Encodes images and textures into the VASK format.");
    EXPECT_EQ(info->getType(), mox::CT_TEXTURE);
    std::size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    // The keys are copied into strings and sorted, so the check depends neither on the order of
    // declaration nor on the information object, which is destroyed below.
    std::vector<std::wstring> sorted(keys, keys + count);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"existingFiles", L"textureFlipH", L"textureMaxError", L"textureName",
                                                 L"vaskVersion"}));
    // The XML has to be made while the information object still exists.
    const std::string xml = moxx::MOXUtils::objectToXML(info);
    info->destroy();
    // Each fragment may appear anywhere in the XML, so this checks that labels, order numbers and
    // group names are present, not how they are arranged.
    for (const char* fragment : {".vask;.vask2;", "Encoding Error", "Maximum encoding error.", "15200", "Vask Version",
                                 "Set the version of vask to create.", "15300", "VASK_V1", "Vask Version 1", "VASK_V2",
                                 "Vask Version 2", "Texture Name", "15100", "Flip Horizontally", "15140",
                                 "Existing Files", "7100", "Texture Settings", "Advanced Settings"})
        EXPECT_NE(xml.find(fragment), std::string::npos) << fragment;
    const MapPtr defaults = encoderOptions(ID, nullptr);
    EXPECT_EQ(defaults->getFloat(L"textureMaxError"), 0.10000000149011612) << "0.1 in single precision";
    EXPECT_EQ(common::readString(defaults.get(), L"existingFiles", L"?"), L"OVERWRITE");
}

} // namespace
