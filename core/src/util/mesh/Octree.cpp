/*
 * Finds an octree depth: 10 nodes give log2(cbrt(71)) = 2.05, so 3.
 */
#include "util/mesh/Octree.h"

#include <cmath>

namespace util {

int octreeDepthForCount(std::uint64_t count) {
    static const double log2 = std::log(2.0);
    return static_cast<int>(std::ceil(std::log(std::cbrt(7.0 * static_cast<double>(count) + 1.0)) / log2));
}

} // namespace util
