#pragma once

#include <cstdint>

namespace util {

// A texture rectangle of the texture packer, its sides rounded up to powers of two.
struct PackingRectangle {
    std::uint32_t index;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerPixel;
};

// The packer's order: larger rounded area first, then the larger
// height, then the larger width. True when x goes before y.
bool compareRectanglesForPacking(const PackingRectangle& x, const PackingRectangle& y);

} // namespace util
