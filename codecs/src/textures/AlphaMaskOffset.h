#pragma once

#include <cstdint>
#include <string>

namespace moxx {
class URI;
}

// The "alphaMaskOffset" query item of a JPGA texture URI: where the zlib alpha plane starts,
// which is also the length of the JPEG part in front of it.
namespace textures {

extern const std::wstring QUERY_ALPHA_MASK_OFFSET;

// 0 for a missing or empty item and for a number followed by other characters;
// std::invalid_argument "invalid stoull argument" when the value does not start with a digit,
// std::out_of_range "stoull argument out of range" when it exceeds 64 bits.
std::uint64_t readAlphaMaskOffset(const moxx::URI& uri);

// The decoder's lenient reading: the leading number of the item, 0 when there is none or it
// does not fit.
std::uint64_t readAlphaMaskOffsetLeniently(const moxx::URI& uri);

} // namespace textures
