#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace VaskNS {

// Bit-stuffer blocks of the second format, least significant bit first: a header byte (bits per
// value | table flag 0x20 | count width code << 6), the count, then either the packed values
// (plain form) or t + 1, the t ascending table values and one index per value (table form;
// index 0 stands for 0).
class BitStuffer2 {
public:
    virtual ~BitStuffer2();

    // Each writes at the position and advances it.
    bool stuffPlain(const std::vector<std::uint32_t>& values, std::uint8_t** position);
    // Pairs of (value, position in the input) sorted ascending by value.
    bool stuffWithTable(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sorted, std::uint8_t** position);

    static std::size_t plainSize(std::size_t n, std::uint32_t largest);
    // The smaller of the plain and table sizes; tableSmaller only when strictly smaller.
    static std::size_t tableSize(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sorted,
                                 bool& tableSmaller);
    static void packBits(const std::vector<std::uint32_t>& values, int bits, std::uint8_t** position);

private:
    std::vector<std::uint32_t> tableValues;
    std::vector<std::uint32_t> indices;
};

} // namespace VaskNS
