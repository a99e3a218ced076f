#include "util/materials/TextureHeader.h"

#include <stdexcept>

namespace util {

std::uint32_t pixelFormatBytesPerPixel(std::uint32_t format) {
    switch (format) {
    case 1: return 1; // GREY8
    case 2: return 2; // GREY16
    case 3: return 3; // RGB8
    case 4: return 4; // RGBA8
    case 5: return 4; // FLOAT32
    default: throw std::invalid_argument("invalid pixel format");
    }
}

std::uint64_t texturePixelByteCount(std::uint32_t width, std::uint32_t height, std::uint32_t format) {
    // The full product can exceed 64 bits, so compare the row against the limit per row.
    const std::uint64_t row = std::uint64_t(width) * pixelFormatBytesPerPixel(format);
    constexpr std::uint64_t MAX_BYTES = (std::uint64_t(1) << 32) - 1;
    if (height != 0 && row > MAX_BYTES / height)
        throw std::invalid_argument("texture too large");
    return row * height;
}

} // namespace util
