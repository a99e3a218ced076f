/*
 * Packs a list of unsigned integers into a compact bit block and predicts its size. Both paths
 * take the bit width from the largest value and the count width from the number of values, so for
 * a non-empty list encodedSize equals the distance by which write advances the cursor. Nothing is
 * kept between calls, and the caller provides the buffer.
 */
#include "vask/v1/BitStuffer.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace vask {

int bitCount(std::uint32_t value) {
    int b = 0;
    // The b < 32 test comes first because shifting a 32-bit value by 32 is undefined; 5 gives 3
    // and 0 gives 0.
    while (b < 32 && (value >> b) != 0)
        ++b;
    return b;
}

int countWidth(std::size_t n) {
    return n < 256 ? 1 : n < 65536 ? 2 : 4;
}

} // namespace vask

namespace {

void putCount(unsigned char*& at, std::size_t n, int width) {
    for (int k = 0; k < width; ++k)
        *at++ = static_cast<unsigned char>((n >> (8 * k)) & 0xFF);
}

void putWord(unsigned char* at, std::uint32_t word) {
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<unsigned char>((word >> (8 * k)) & 0xFF);
}

} // namespace

BitStuffer::~BitStuffer() = default;

std::size_t BitStuffer::encodedSize(std::size_t numValues, std::uint32_t maxValue) {
    const std::size_t bits = numValues * static_cast<std::size_t>(vask::bitCount(maxValue));
    return 1 + static_cast<std::size_t>(vask::countWidth(numValues)) + (bits + 7) / 8;
}

bool BitStuffer::write(unsigned char** cursor, const std::vector<std::uint32_t>& values) {
    if (cursor == nullptr || *cursor == nullptr || values.empty()) {
        std::cout << "Error in BitStuffer::write(...): no data to write" << std::endl;
        return false;
    }
    const std::uint32_t maxValue = *std::max_element(values.begin(), values.end());
    const int b = vask::bitCount(maxValue);
    const int width = vask::countWidth(values.size());
    const int code = width == 1 ? 2 : width == 2 ? 1 : 0;
    unsigned char* at = *cursor;
    *at++ = static_cast<unsigned char>(b | (code << 6));
    putCount(at, values.size(), width);
    if (b == 0) {
        *cursor = at;
        return true;
    }
    std::uint32_t word = 0;
    int used = 0; // bits taken from the top of the current word
    for (const std::uint32_t v : values) {
        if (32 - used >= b) {
            word |= b == 32 ? v : v << (32 - used - b);
            used += b;
        } else {
            // A value can straddle two words: with b = 5 and used = 30, its top 2 bits end this
            // word and its low 3 bits open the next.
            const int high = 32 - used; // bits that still fit
            word |= v >> (b - high);
            putWord(at, word);
            at += 4;
            used = b - high;
            word = v << (32 - used);
        }
        if (used == 32) {
            putWord(at, word);
            at += 4;
            word = 0;
            used = 0;
        }
    }
    if (used > 0) {
        // Only the bytes holding bits count: the word is shifted down and written whole.
        const int keep = (used + 7) / 8;
        // For 5 and 3 at 3 bits each, 6 bits are used and keep is 1, so the byte 0xAC moves down
        // to the lowest place, which putWord stores first.
        putWord(at, word >> (8 * (4 - keep)));
        at += keep;
    }
    *cursor = at;
    return true;
}
