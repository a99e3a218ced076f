#include "util/common/MappedListRoom.h"

#include <cstdlib>

namespace util {

namespace {
// Smaller lists are too many and too short-lived for a mapping each.
constexpr std::size_t MIN_BYTES = std::size_t(1) << 20;
// Past glibc's largest mapping threshold (4 Mi longs) with a page of the block's header to spare.
constexpr std::size_t MAPPED_BYTES = (std::size_t(4) << 20) * sizeof(long) + (std::size_t(1) << 20);
} // namespace

std::size_t mappedListBytes(std::size_t bytes) {
#if defined(__GLIBC__)
    if (bytes >= MIN_BYTES && bytes < MAPPED_BYTES)
        return MAPPED_BYTES;
#endif
    return bytes;
}

} // namespace util
