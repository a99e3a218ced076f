/*
 * Sizes, fills, copies and counts the packed bits of a grid, which setSize must dimension before
 * copyBits knows how many bytes to take.
 */
#include "vask/v2/BitMask.h"

#include <bit>
#include <cstring>

namespace VaskNS {

BitMask::~BitMask() = default;

bool BitMask::setSize(int w, int h) {
    if (w <= 0 || h <= 0)
        return false;
    const std::size_t bytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 7) / 8;
    // An equal byte count keeps the old bits: going from 3 x 3 to 2 x 5 cells stays at 2 bytes, so
    // the caller must fill the mask afterwards.
    if (bytes != bits.size())
        bits.assign(bytes, 0);
    width = w;
    height = h;
    return true;
}

void BitMask::setAllValid() {
    bits.assign(bits.size(), 0xFF);
}

std::int64_t BitMask::countValidBits() const {
    const std::int64_t cells = static_cast<std::int64_t>(width) * height;
    const std::size_t full = static_cast<std::size_t>(cells / 8);
    std::int64_t count = 0;
    for (std::size_t k = 0; k < full; ++k)
        count += std::popcount(bits[k]);
    // Cells past the last full byte are tested singly so that spare 1 bits are not counted: 9
    // cells take one popcount and one test.
    for (std::int64_t k = static_cast<std::int64_t>(full) * 8; k < cells; ++k)
        count += isValid(k) ? 1 : 0;
    return count;
}

void BitMask::copyFrom(const BitMask& other) {
    width = other.width;
    height = other.height;
    bits = other.bits;
}

void BitMask::copyBits(const std::uint8_t* from) {
    std::memcpy(bits.data(), from, bits.size());
}

} // namespace VaskNS
