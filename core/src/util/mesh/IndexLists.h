#pragma once

#include "util/mesh/SmallIndexList.h"

#include <cstdint>
#include <span>

namespace util {

// Rotates the list right by (n + size) mod size places, so the last k entries come first. The
// sum is formed in unsigned 64-bit arithmetic: n = 2^64 - j rotates left by j (j <= size).
void rotateIndices(std::span<std::uint32_t> list, std::uint64_t n);

// Reverses the cyclic order of a list: the new entry at (shift + i) mod n is the old entry at
// (n - i) mod n. Shift 1 gives (a1, a0, a(n-1), ..., a2); shift 0 keeps the first entry.
void reverseIndices(std::span<std::uint32_t> list, std::size_t shift);

// True when no value occurs twice.
bool allDistinct(SmallIndexList list);

} // namespace util
