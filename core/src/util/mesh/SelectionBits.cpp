/*
 * Counts and walks the set bits of a vertex selection. The count looks up each byte in a table
 * built at compile time; the walk uses boost's own search and turns its npos into -1.
 */
#include "util/mesh/SelectionBits.h"

#include <boost/dynamic_bitset.hpp>

#include <array>

namespace util {

namespace {

// Entry i is the number of ones in i: 6 (binary 110) gives 0 + 1 + 1 = 2.
constexpr std::array<std::uint8_t, 256> bitsInByte = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned b = i; b != 0; b >>= 1)
            table[i] = static_cast<std::uint8_t>(table[i] + (b & 1));
    return table;
}();

} // namespace

std::uint64_t countSetBits(const VertexSelection& selection) {
    std::vector<VertexSelection::block_type> blocks(selection.num_blocks());
    boost::to_block_range(selection, blocks.begin());
    std::uint64_t count = 0;
    // Bytes from the least significant end of each word until the rest of it is zero.
    for (VertexSelection::block_type word : blocks)
        for (; word != 0; word >>= 8)
            count += bitsInByte[word & 0xFFu];
    return count;
}

std::int64_t findNextSetBit(const VertexSelection& selection, std::int64_t p) {
    const auto size = static_cast<std::int64_t>(selection.size());
    // Nothing can follow the last bit: with 8 bits, p = 7 ends here.
    if (size == 0 || p >= size - 1)
        return -1;
    const std::size_t found = p < 0 ? selection.find_first() : selection.find_next(static_cast<std::size_t>(p));
    return found == VertexSelection::npos ? -1 : static_cast<std::int64_t>(found);
}

} // namespace util
