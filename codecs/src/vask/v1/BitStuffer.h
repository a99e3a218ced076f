#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Packs unsigned integers with the fewest bits each, most significant bit first, into 32-bit
// little-endian words: a header byte (bits per value | count width code << 6), the count in 1, 2
// or 4 bytes, then the packed words with the unused bytes of the last one dropped.
class BitStuffer {
public:
    virtual ~BitStuffer();

    // Writes at the cursor and advances it; touches up to 3 bytes past the block.
    static bool write(unsigned char** cursor, const std::vector<std::uint32_t>& values);
    static std::size_t encodedSize(std::size_t numValues, std::uint32_t maxValue);
};

namespace vask {
// The smallest b with value >> b = 0.
int bitCount(std::uint32_t value);
// 1, 2 or 4 bytes for the count of n values.
int countWidth(std::size_t n);
} // namespace vask
