/*
 * Hashes a byte block by folding its 8-byte words, then its leftover bytes, in order into one
 * running 64-bit value.
 */
#include "resources/ContentHash.h"

namespace resources {

namespace {

constexpr std::uint64_t M = 0xc6a4a7935bd1e995ULL;

std::uint64_t fold(std::uint64_t h, std::uint64_t value) {
    std::uint64_t k = value * M;
    k ^= k >> 47;
    k *= M;
    h ^= k;
    h *= M;
    return h + 0xe6546b64ULL;
}

} // namespace

std::uint64_t contentHash(const void* data, std::uint64_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t h = 0;
    std::uint64_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        // Building the word from its highest byte down gives the same value on hosts of either
        // byte order. A block of 20 bytes folds two words, then four single bytes.
        for (int b = 7; b >= 0; --b)
            word = (word << 8) | bytes[i + static_cast<std::uint64_t>(b)];
        h = fold(h, word);
    }
    for (; i < size; ++i)
        h = fold(h, bytes[i]);
    return h;
}

} // namespace resources
