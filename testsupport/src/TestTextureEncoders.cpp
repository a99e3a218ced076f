#include "testsupport/TestTextureEncoders.h"

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/Encoder.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/FileExtensions.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace testsupport {

namespace {

std::atomic<std::size_t> runs{0};

struct Kind {
    std::wstring id;
    std::vector<std::wstring> extensions;
    bool raw;
    double merit = 1.0;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = {
        {L"com.vorn.mox.codecs.JPGEncoder", {L".jpg", L".jpeg"}, false},
        {L"com.vorn.mox.codecs.PNGEncoder", {L".png"}, false},
        {L"com.vorn.mox.codecs.TIFFEncoder", {L".tif", L".tiff"}, false},
        {L"com.vorn.mox.codecs.DxtEncoder", {L".dds"}, false},
        {L"com.vorn.mox.codecs.RAWEncoder", {L".mem"}, true},
    };
    return table;
}

const mox::AttributeMap* defaultOptions() {
    mox::AttributeMapBuilder* b = mox::AttributeMapBuilder::create();
    b->setString(L"textureName", L"");
    b->setBool(L"textureFlipH", false);
    b->setString(L"existingFiles", L"OVERWRITE");
    const std::int32_t none[2] = {0, 0};
    b->setIntArray(L"textureFixedDimensions", none, 2);
    b->setInt(L"textureMaxDimension", 0);
    b->setBool(L"textureBase64", false);
    const mox::AttributeMap* map = b->createAttributeMap();
    b->destroy();
    return map;
}

// One 8-bit value per channel: 16-bit samples keep their high byte, floats are clamped to 0..1.
std::uint8_t sampleByte(const moxx::Texture& texture, std::size_t sample) {
    const std::uint8_t* buffer = texture.getBuffer();
    switch (texture.getFormat()) {
    case moxx::Texture::GREY16: {
        std::uint16_t v = 0;
        std::memcpy(&v, buffer + 2 * sample, 2);
        return static_cast<std::uint8_t>(v >> 8);
    }
    case moxx::Texture::FLOAT32: {
        float v = 0;
        std::memcpy(&v, buffer + 4 * sample, 4);
        return static_cast<std::uint8_t>(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f));
    }
    default: return buffer[sample];
    }
}

void rawTestEncoderSize(std::uint32_t w, std::uint32_t h, std::int32_t fixedW, std::int32_t fixedH,
                        std::int32_t maxDimension, std::uint32_t& outW, std::uint32_t& outH) {
    outW = w;
    outH = h;
    if (fixedW > 0 && fixedH > 0) {
        outW = static_cast<std::uint32_t>(fixedW);
        outH = static_cast<std::uint32_t>(fixedH);
        return;
    }
    const std::uint32_t larger = std::max(w, h);
    if (maxDimension <= 0 || larger <= static_cast<std::uint32_t>(maxDimension))
        return;
    const double f = static_cast<double>(maxDimension) / larger;
    outW = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(w * f));
    outH = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(h * f));
}

class TestTextureEncoder final : public moxx::TextureEncoder {
public:
    TestTextureEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks, bool raw)
        : moxx::TextureEncoder(id, options, callbacks), raw(raw) {}

    void encode(const std::vector<std::shared_ptr<moxx::Content>>& content) override {
        auto* output = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
        if (output == nullptr)
            throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
        const mox::AttributeMap* options = getOptions();
        const std::wstring name = options->getString(L"textureName");
        const bool skip = std::wstring(options->getString(L"existingFiles")) == L"SKIP";
        for (const auto& element : content) {
            const auto texture = std::dynamic_pointer_cast<moxx::Texture>(element);
            if (!texture || !texture->isValid())
                continue;
            ++runs;
            const std::vector<std::uint8_t> bytes = raw ? rawBytes(*texture) : std::vector<std::uint8_t>(
                                                                                    texture->getBuffer(),
                                                                                    texture->getBuffer() +
                                                                                        texture->getBufferSize());
            mox::Status status = mox::STATUS_OK;
            const std::uint64_t handle = output->open(
                getID().c_str(), mox::CT_TEXTURE, name.c_str(), mox::SimpleOutputCallbacks::SE_NATIVE,
                skip ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS,
                &status);
            if (skip && status == mox::STATUS_FILE_ALREADY_EXISTS)
                continue;
            if (status != mox::STATUS_OK)
                throw moxx::StatusException(status);
            const mox::Status written = output->write(handle, bytes.data(), bytes.size());
            const mox::Status closed = output->close(handle, nullptr, 0);
            if (written != mox::STATUS_OK)
                throw moxx::StatusException(written);
            if (closed != mox::STATUS_OK)
                throw moxx::StatusException(closed);
        }
    }

private:
    std::vector<std::uint8_t> rawBytes(const moxx::Texture& texture) const {
        const mox::AttributeMap* options = getOptions();
        std::size_t count = 0;
        const std::int32_t* fixed = options->getIntArray(L"textureFixedDimensions", &count);
        const std::uint32_t w = texture.getWidth();
        const std::uint32_t h = texture.getHeight();
        std::uint32_t outW = w;
        std::uint32_t outH = h;
        rawTestEncoderSize(w, h, count == 2 ? fixed[0] : 0, count == 2 ? fixed[1] : 0,
                           options->getInt(L"textureMaxDimension"), outW, outH);
        const std::size_t channels = moxx::Texture::getChannelCount(texture.getFormat());
        std::vector<std::uint8_t> out(std::size_t{outW} * outH * channels);
        for (std::uint32_t y = 0; y < outH; ++y) {
            const std::size_t sy = std::size_t{y} * h / outH;
            for (std::uint32_t x = 0; x < outW; ++x) {
                const std::size_t sx = std::size_t{x} * w / outW;
                for (std::size_t c = 0; c < channels; ++c)
                    out[(std::size_t{y} * outW + x) * channels + c] = sampleByte(texture, (sy * w + sx) * channels + c);
            }
        }
        return out;
    }

    bool raw;
};

class TestTextureEncoderFactory final : public moxx::EncoderFactory {
public:
    explicit TestTextureEncoderFactory(const Kind& kind) : moxx::EncoderFactory(describe(kind)), raw(kind.raw) {}

    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new TestTextureEncoder(getID(), options, callbacks, raw);
    }

private:
    static const mox::EncoderInfo* describe(const Kind& kind) {
        moxx::EncoderInfoBuilder builder;
        builder.setType(mox::CT_TEXTURE);
        builder.setID(kind.id);
        builder.setName(L"Test texture encoder");
        builder.setDescription(L"Writes the pixel bytes unencoded.");
        builder.setExtensions(moxx::FileExtensions(kind.extensions));
        builder.setMerit(kind.merit);
        builder.setDefaultOptions(defaultOptions());
        return builder.createAndReset();
    }

    bool raw;
};

} // namespace

void registerTestTextureEncoders() {
    for (const Kind& kind : kinds())
        moxx::ExtensionManager::instance()->addFactory(new TestTextureEncoderFactory(kind));
}

void registerTestTextureEncoder(const std::wstring& id, const std::vector<std::wstring>& extensions, double merit) {
    moxx::ExtensionManager::instance()->addFactory(new TestTextureEncoderFactory({id, extensions, false, merit}));
}

std::size_t testTextureEncoderRuns() {
    return runs;
}

const std::vector<std::wstring>& testTextureEncoderIds() {
    static const std::vector<std::wstring> ids = [] {
        std::vector<std::wstring> out;
        for (const Kind& kind : kinds())
            out.emplace_back(kind.id);
        return out;
    }();
    return ids;
}

} // namespace testsupport
