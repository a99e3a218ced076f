#pragma once

#include <cstdint>
#include <vector>

namespace util {

// Rotates the list right by (n + size) mod size places, so the last k entries come first. The
// sum is formed in unsigned 64-bit arithmetic: n = 2^64 - j rotates left by j (j <= size).
void rotateIndices(std::vector<std::uint32_t>& list, std::uint64_t n);

} // namespace util
