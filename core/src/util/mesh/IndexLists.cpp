#include "util/mesh/IndexLists.h"

#include <algorithm>

namespace util {

void rotateIndices(std::vector<std::uint32_t>& list, std::uint64_t n) {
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

} // namespace util
