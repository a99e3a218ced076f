/*
 * Packs unsigned integers at a fixed number of bits each, either directly or as indices into a
 * table of the distinct values. Callers get the byte count from plainSize or tableSize first, then
 * let the matching stuff method write that many bytes. Both stuff methods advance a local pointer
 * through putHeader and packBits, so a failed call leaves the caller's position where it was.
 */
#include "vask/v2/BitStuffer2.h"

#include "vask/v1/BitStuffer.h"

#include <algorithm>

namespace VaskNS {

namespace {

constexpr std::uint8_t TABLE_FLAG = 0x20;
constexpr std::size_t MAX_TABLE_ENTRIES = 254;

std::size_t packedBytes(std::size_t n, int bits) {
    return (n * static_cast<std::size_t>(bits) + 7) / 8;
}

// The bit count shares its byte with the flag and the width code and has only the low 5 bits, so
// it must stay below 32. The count follows, lowest byte first.
void putHeader(std::uint8_t*& at, int bits, std::uint8_t flag, std::size_t n) {
    const int width = vask::countWidth(n);
    const int code = width == 1 ? 2 : width == 2 ? 1 : 0;
    *at++ = static_cast<std::uint8_t>(bits | flag | (code << 6));
    for (int k = 0; k < width; ++k)
        *at++ = static_cast<std::uint8_t>((n >> (8 * k)) & 0xFF);
}

// Counts the distinct values after the smallest, which gets no table entry: 0 0 7 9 gives 2.
std::size_t distinctSteps(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sorted) {
    std::size_t t = 0;
    for (std::size_t k = 1; k < sorted.size(); ++k)
        t += sorted[k].first != sorted[k - 1].first ? 1 : 0;
    return t;
}

} // namespace

BitStuffer2::~BitStuffer2() = default;

std::size_t BitStuffer2::plainSize(std::size_t n, std::uint32_t largest) {
    return 1 + static_cast<std::size_t>(vask::countWidth(n)) + packedBytes(n, vask::bitCount(largest));
}

std::size_t BitStuffer2::tableSize(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sorted,
                                   bool& tableSmaller) {
    tableSmaller = false;
    if (sorted.empty())
        return 0;
    const std::size_t n = sorted.size();
    const int bits = vask::bitCount(sorted.back().first);
    const std::size_t plain = plainSize(n, sorted.back().first);
    const std::size_t t = distinctSteps(sorted);
    // Header, count, the byte for t + 1, table, indices. For 100 values up to 1000 with t = 3 that
    // is 1 + 1 + 1 + 4 + 25 = 32 bytes, against 1 + 1 + 125 = 127 in plain form.
    const std::size_t table = 1 + static_cast<std::size_t>(vask::countWidth(n)) + 1 + packedBytes(t, bits) +
                              packedBytes(n, vask::bitCount(static_cast<std::uint32_t>(t)));
    tableSmaller = table < plain;
    return tableSmaller ? table : plain;
}

void BitStuffer2::packBits(const std::vector<std::uint32_t>& values, int bits, std::uint8_t** position) {
    std::uint8_t* at = *position;
    std::uint64_t pending = 0; // stream bits not yet written, lowest first
    int pendingBits = 0;
    for (const std::uint32_t v : values) {
        // At most 7 bits are left over from earlier values, so even a 32-bit value fits in
        // pending. A value wider than the given bits would spill into the next one. 5 and 6 at 3
        // bits give 5 | 6 << 3 = 53.
        pending |= static_cast<std::uint64_t>(v) << pendingBits;
        pendingBits += bits;
        while (pendingBits >= 8) {
            *at++ = static_cast<std::uint8_t>(pending & 0xFF);
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    if (pendingBits > 0)
        *at++ = static_cast<std::uint8_t>(pending & 0xFF);
    *position = at;
}

bool BitStuffer2::stuffPlain(const std::vector<std::uint32_t>& values, std::uint8_t** position) {
    if (position == nullptr || *position == nullptr || values.empty())
        return false;
    const std::uint32_t largest = *std::max_element(values.begin(), values.end());
    if (largest >= 0x80000000u)
        return false;
    const int bits = vask::bitCount(largest);
    std::uint8_t* at = *position;
    putHeader(at, bits, 0, values.size());
    if (bits > 0)
        packBits(values, bits, &at);
    *position = at;
    return true;
}

bool BitStuffer2::stuffWithTable(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sorted,
                                 std::uint8_t** position) {
    if (position == nullptr || *position == nullptr || sorted.empty() || sorted.front().first != 0)
        return false;
    const std::size_t n = sorted.size();
    tableValues.clear();
    indices.assign(n, 0);
    // For the input 0 7 0 9 the sorted pairs (0,0) (0,2) (7,1) (9,3) give the table 7 9 and, back
    // in input order, the indices 0 1 0 2.
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && sorted[k].first != sorted[k - 1].first)
            tableValues.push_back(sorted[k].first);
        if (sorted[k].second >= n)
            return false;
        indices[sorted[k].second] = static_cast<std::uint32_t>(tableValues.size());
    }
    const int bits = vask::bitCount(tableValues.empty() ? 0 : tableValues.back());
    if (bits >= 32)
        return false;
    const std::size_t t = tableValues.size();
    // The upper limit lets t + 1 fit in one byte; with t = 0 there is nothing to index.
    if (t < 1 || t > MAX_TABLE_ENTRIES)
        return false;
    std::uint8_t* at = *position;
    putHeader(at, bits, TABLE_FLAG, n);
    *at++ = static_cast<std::uint8_t>(t + 1);
    packBits(tableValues, bits, &at);
    packBits(indices, vask::bitCount(static_cast<std::uint32_t>(t)), &at);
    *position = at;
    return true;
}

} // namespace VaskNS
