#include "util/mesh/IndexLists.h"

#include <algorithm>

namespace util {

void rotateIndices(std::span<std::uint32_t> list, std::uint64_t n) {
    const std::uint64_t s = list.size();
    if (s == 0)
        return;
    const std::uint64_t k = (n + s) % s;
    if (k == 0)
        return;
    std::reverse(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(s - k));
    std::reverse(list.begin() + static_cast<std::ptrdiff_t>(s - k), list.end());
    std::reverse(list.begin(), list.end());
}

void reverseIndices(std::span<std::uint32_t> list, std::size_t shift) {
    const std::size_t n = list.size();
    if (n == 0)
        return;
    // Entry j takes old entry (shift - j) mod n: two reversals in place, of [0, s] and of (s, n).
    const auto s = static_cast<std::ptrdiff_t>(shift % n);
    std::reverse(list.begin(), list.begin() + s + 1);
    std::reverse(list.begin() + s + 1, list.end());
}

bool allDistinct(SmallIndexList list) {
    std::sort(list.begin(), list.end());
    return std::adjacent_find(list.begin(), list.end()) == list.end();
}

} // namespace util
