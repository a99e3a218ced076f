/*
 * Builds textures from raw byte buffers and reads samples of several pixel formats as single
 * bytes. A conversion stacks closures: makeSampleReader hides the source format, makeChannelReader
 * picks one channel per pixel, and createTextureFromChannels pulls each output byte through them.
 * Results end in createRawTexture, which takes over a new[] buffer and nulls the caller's pointer
 * only on success. The functions that call it rely on this to free the buffer after a failure.
 */
#include "common/TexturePixels.h"

#include "moxx/StatusException.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace common {

std::uint64_t pixelBufferSize(std::uint32_t width, std::uint32_t height, moxx::Texture::PixelFormat format) {
    // The first factor is widened so the whole product is computed in 64 bits: 65536 x 65536
    // pixels of 4 bytes give 17179869184, where 32-bit arithmetic would wrap to 0.
    return std::uint64_t{width} * height * moxx::Texture::getBytesPerPixel(format);
}

std::uint8_t* allocatePixels(std::uint64_t size) {
    // Tested before the cast below, which on a 32-bit size_t would drop the high bits and allocate
    // a buffer far too small.
    if (size > std::numeric_limits<std::size_t>::max() / 2)
        throw moxx::StatusException(mox::STATUS_OUT_OF_MEM);
    auto* bytes = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
    if (bytes == nullptr)
        throw moxx::StatusException(mox::STATUS_OUT_OF_MEM);
    return bytes;
}

TexturePtr createRawTexture(std::uint8_t*& bytes, std::uint32_t width, std::uint32_t height,
                            moxx::Texture::PixelFormat format, const std::wstring& name) {
    auto uri = moxx::URIUtils::createMemoryURI(bytes, pixelBufferSize(width, height, format), L".raw");
    if (!name.empty())
        uri = moxx::URIUtils::addQuery(uri, moxx::URI::QUERY_TEXTURE_NAME, name);
    moxx::TextureBuilder builder;
    TexturePtr texture = builder.createTexture(uri, width, height, format, bytes);
    // Reached only when the texture was created. If something above throws, bytes keeps its value
    // and the caller still has to delete it.
    bytes = nullptr;
    return texture;
}

TexturePtr multiplyTexture(const TexturePtr& texture, const std::array<double, 4>& factors) {
    if (std::all_of(factors.begin(), factors.end(), [](double f) { return f == 1.0; }))
        return texture;
    const auto format = texture->getFormat();
    const std::uint32_t channels = moxx::Texture::getChannelCount(format);
    const std::uint64_t size = pixelBufferSize(texture->getWidth(), texture->getHeight(), format);
    std::unique_ptr<std::uint8_t[]> copy(allocatePixels(size));
    const std::uint8_t* source = texture->getBuffer();
    // One byte is one sample, so i % channels finds the factor: byte 6 of an RGBA buffer uses
    // factor 2. A sample of 200 times 1.5 gives 300 and is stored as 255, while 101 times 0.5 is
    // cut to 50.
    for (std::uint64_t i = 0; i < size; ++i) {
        // Products above 255 saturate instead of keeping their low byte.
        const double product = source[i] * factors[i % channels];
        copy[i] = static_cast<std::uint8_t>(std::clamp(product, 0.0, 255.0));
    }
    // Ownership moves to a plain pointer because createRawTexture takes it by reference; from here
    // the catch block has to free it.
    std::uint8_t* bytes = copy.release();
    try {
        return createRawTexture(bytes, texture->getWidth(), texture->getHeight(), format, L"");
    } catch (...) {
        delete[] bytes;
        throw;
    }
}

ByteReader makeSampleReader(const TexturePtr& texture) {
    const std::uint8_t* buffer = texture->getBuffer();
    switch (texture->getFormat()) {
    case moxx::Texture::GREY8:
    case moxx::Texture::RGB8:
    // The reader uses the raw buffer pointer; capturing the shared pointer as well keeps that
    // buffer alive as long as a copy of the reader exists.
    case moxx::Texture::RGBA8: return [texture, buffer](std::uint32_t i) { return buffer[i]; };
    case moxx::Texture::GREY16:
        return [texture, buffer](std::uint32_t i) {
            std::uint16_t v = 0;
            std::memcpy(&v, buffer + 2 * std::size_t{i}, 2);
            // Scales the full 16-bit range: 32768 / 65535 x 255 is about 127.502 and reads as 128.
            return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) / 65535.0f * 255.0f));
        };
    case moxx::Texture::FLOAT32: {
        // The minimum and maximum are found once, when the reader is made, over the whole buffer
        // and not per channel. With samples 2, 4 and 6, low is 2 and range is 4, so 4 becomes
        // 127.5 and reads as 128.
        const std::size_t count = texture->getBufferSize() / 4;
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < count; ++i) {
            float v = 0;
            std::memcpy(&v, buffer + 4 * i, 4);
            if (std::isnan(v))
                continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        const float range = high - low;
        return [texture, buffer, low, range](std::uint32_t i) -> std::uint8_t {
            float v = 0;
            std::memcpy(&v, buffer + 4 * std::size_t{i}, 4);
            // Keeps a zero range out of the division, and an infinite one, whose quotient could be
            // NaN, out of lround. The negated comparison also catches a NaN range.
            if (std::isnan(v) || !(range > 0) || !std::isfinite(range))
                return 0;
            return static_cast<std::uint8_t>(std::lround((v - low) / range * 255.0f));
        };
    }
    default: return [](std::uint32_t) -> std::uint8_t { return 0; };
    }
}

ByteReader makeChannelReader(ByteReader samples, std::uint32_t channels, std::uint32_t channel) {
    // A channel beyond the last falls back to the last one, so a grey source answers its only
    // sample for every channel asked. channels must be at least 1, as 0 would wrap around in the
    // subtraction.
    const std::uint32_t c = std::min(channels - 1, channel);
    return [samples = std::move(samples), channels, c](std::uint32_t pixel) { return samples(channels * pixel + c); };
}

TexturePtr createTextureFromChannels(const ChannelDescription& d) {
    const std::uint64_t size = std::uint64_t{d.width} * d.height * d.channels;
    std::unique_ptr<std::uint8_t[]> bytes(allocatePixels(size));
    const std::uint64_t pixels = std::uint64_t{d.width} * d.height;
    // Pixels are interleaved: with 3 channels, channel 1 of pixel 5 lands in byte 16. If a reader
    // throws, the unique_ptr still frees the buffer.
    for (std::uint64_t i = 0; i < pixels; ++i)
        for (std::uint32_t b = 0; b < d.channels; ++b)
            bytes[i * d.channels + b] = d.readers[b](static_cast<std::uint32_t>(i));
    std::uint8_t* raw = bytes.release();
    try {
        return createRawTexture(raw, d.width, d.height, d.format, d.name);
    } catch (...) {
        delete[] raw;
        throw;
    }
}

moxx::Texture::PixelFormat eightBitFormat(moxx::Texture::PixelFormat format) {
    switch (moxx::Texture::getChannelCount(format)) {
    case 3: return moxx::Texture::RGB8;
    case 4: return moxx::Texture::RGBA8;
    default: return moxx::Texture::GREY8;
    }
}

TexturePtr convertTextureTo8Bit(const TexturePtr& texture) {
    if (!texture)
        return texture;
    const auto format = texture->getFormat();
    if (format == moxx::Texture::GREY8 || format == moxx::Texture::RGB8 || format == moxx::Texture::RGBA8)
        return texture;
    const std::uint32_t n = moxx::Texture::getChannelCount(format);
    const ByteReader samples = makeSampleReader(texture);
    ChannelDescription d{texture->getWidth(), texture->getHeight(), 0, eightBitFormat(format), {}, L""};
    // Taken from the target format, so the buffer size, the number of readers filled and the
    // format given to the texture agree.
    d.channels = moxx::Texture::getChannelCount(d.format);
    for (std::uint32_t i = 0; i < d.channels; ++i)
        d.readers[i] = makeChannelReader(samples, n, i);
    return createTextureFromChannels(d);
}

} // namespace common
