#pragma once

#include <cstdint>
#include <vector>

// Width x height validity bits, most significant bit first: pixel k = row * width + col is bit
// 7 - k % 8 of byte k / 8; 1 = valid. A new mask is all valid, spare bits included.
class BitMask {
public:
    BitMask(int width, int height);
    virtual ~BitMask();

    void setInvalid(std::int64_t k) {
        bytes[static_cast<std::size_t>(k >> 3)] &= static_cast<std::uint8_t>(~(0x80 >> (k & 7)));
    }
    const std::uint8_t* data() const { return bytes.data(); }
    std::size_t size() const { return bytes.size(); }

private:
    std::vector<std::uint8_t> bytes;
};
