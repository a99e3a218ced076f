#pragma once

#include "moxx/Texture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// In-memory textures from raw pixel bytes and per-sample reading scaled to 0..255, for the texture
// atlas, the channel composition and the glTF encoder.
namespace common {

using TexturePtr = std::shared_ptr<moxx::Texture>;
// Reads one byte by sample (or pixel) index.
using ByteReader = std::function<std::uint8_t(std::uint32_t)>;

// width x height x bytes per pixel of the format, in 64 bits.
std::uint64_t pixelBufferSize(std::uint32_t width, std::uint32_t height, moxx::Texture::PixelFormat format);
// new[] of size bytes; status 2 (out of memory) when the size cannot be had.
std::uint8_t* allocatePixels(std::uint64_t size);

// A texture behind a "memory" URI (".raw", the name as query item "name" when not empty) that
// takes over bytes (allocated with new[]); bytes becomes null.
TexturePtr createRawTexture(std::uint8_t*& bytes, std::uint32_t width, std::uint32_t height,
                            moxx::Texture::PixelFormat format, const std::wstring& name);

// Every sample of channel k times factor k, clamped to 0..255 and truncated; the texture itself
// when all factors are 1. 8-bit formats only.
TexturePtr multiplyTexture(const TexturePtr& texture, const std::array<double, 4>& factors);

// Sample i scaled to 0..255: bytes as they are, GREY16 / 65535 x 255, FLOAT32 (v - min) /
// (max - min) x 255 over the buffer's finite samples (0 for a constant buffer and for NaN), each
// rounded half away from zero; 0 for any other format.
ByteReader makeSampleReader(const TexturePtr& texture);
// Pixel p, channel min(channels - 1, channel) of a sample reader.
ByteReader makeChannelReader(ByteReader samples, std::uint32_t channels, std::uint32_t channel);

struct ChannelDescription {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t channels; // 1, 3 or 4
    moxx::Texture::PixelFormat format;
    std::array<ByteReader, 4> readers;
    std::wstring name;
};
// Byte p x channels + b = reader b (p); an empty reader throws std::bad_function_call.
TexturePtr createTextureFromChannels(const ChannelDescription& description);

// GREY8, RGB8, RGBA8 (and an empty pointer) unchanged; GREY16 and FLOAT32 to the 8-bit format of
// their channel count.
TexturePtr convertTextureTo8Bit(const TexturePtr& texture);
// GREY8, RGB8 or RGBA8 by channel count: what the RAW encoder writes for a source of that format.
moxx::Texture::PixelFormat eightBitFormat(moxx::Texture::PixelFormat format);

} // namespace common
