#pragma once

#include <cstdint>
#include <vector>

namespace VaskNS {

// The validity mask of a grid, most significant bit first: cell k = row * width + column is bit
// 7 - k % 8 of byte k / 8; 1 = valid. Built all valid, then invalid cells cleared, so the spare
// bits of the last byte stay 1.
class BitMask {
public:
    virtual ~BitMask();

    // Allocates anew only when the size changes; false when the grid cannot be sized.
    bool setSize(int width, int height);
    void setAllValid();
    void setInvalid(std::int64_t k) {
        bits[static_cast<std::size_t>(k >> 3)] &= static_cast<std::uint8_t>(~(0x80 >> (k & 7)));
    }
    bool isValid(std::int64_t k) const { return (bits[static_cast<std::size_t>(k >> 3)] & (0x80 >> (k & 7))) != 0; }
    // The set bits of the cells only, not of the spare bits.
    std::int64_t countValidBits() const;
    void copyFrom(const BitMask& other);
    // byteCount() bytes.
    void copyBits(const std::uint8_t* from);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const std::uint8_t* data() const { return bits.data(); }
    std::size_t byteCount() const { return bits.size(); }

private:
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;
};

} // namespace VaskNS
