#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace util {

// The fixed description that travels with every texture as one block of 1208 bytes (header
// block of a texture, persistent blob of the cache). Its byte layout is shared by every layer,
// so the record is packed and little-endian and its offsets are checked below.
#pragma pack(push, 1)
struct TextureHeader {
    std::uint32_t version = 3;
    std::uint8_t contentHash[16] = {}; // MD5 digest of the pixel bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 3; // moxx::Texture::PixelFormat, RGB8 by default
    double offset[3] = {0.0, 0.0, 0.0};
    double scale[3] = {1.0, 1.0, 1.0};
    // The largest finite double marks "no no-data value".
    double noDataValue[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::max()};
    char unit[32] = {};
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    char projectionRef[1024] = {};
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the texture header is stored little-endian");
static_assert(sizeof(TextureHeader) == 1208);
static_assert(offsetof(TextureHeader, version) == 0);
static_assert(offsetof(TextureHeader, contentHash) == 4);
static_assert(offsetof(TextureHeader, width) == 20);
static_assert(offsetof(TextureHeader, height) == 24);
static_assert(offsetof(TextureHeader, format) == 28);
static_assert(offsetof(TextureHeader, offset) == 32);
static_assert(offsetof(TextureHeader, scale) == 56);
static_assert(offsetof(TextureHeader, noDataValue) == 80);
static_assert(offsetof(TextureHeader, unit) == 104);
static_assert(offsetof(TextureHeader, geoTransform) == 136);
static_assert(offsetof(TextureHeader, projectionRef) == 184);

inline constexpr std::size_t TEXTURE_HEADER_SIZE = sizeof(TextureHeader);
inline constexpr std::size_t TEXTURE_HEADER_HASH_OFFSET = offsetof(TextureHeader, contentHash);

// Bytes per pixel of a pixel format code: 1 GREY8, 2 GREY16, 3 RGB8, 4 RGBA8 and FLOAT32.
// Any other code throws std::invalid_argument "invalid pixel format".
std::uint32_t pixelFormatBytesPerPixel(std::uint32_t format);

// width x height x bytes per pixel in 64-bit arithmetic. A texture of 4 GiB or more throws
// std::invalid_argument "texture too large"; a bad format throws as above.
std::uint64_t texturePixelByteCount(std::uint32_t width, std::uint32_t height, std::uint32_t format);

} // namespace util
