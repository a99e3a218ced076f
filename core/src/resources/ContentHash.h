#pragma once

#include <cstdint>

namespace resources {

// The content hash of a byte block that decides which persistent blobs a non-redundant cache
// compares: each complete little-endian 8-byte word, then each remaining byte, folded into a
// 64-bit value. 0 for an empty block.
std::uint64_t contentHash(const void* data, std::uint64_t size);

} // namespace resources
