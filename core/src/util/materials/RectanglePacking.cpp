#include "util/materials/RectanglePacking.h"

namespace util {

bool compareRectanglesForPacking(const PackingRectangle& x, const PackingRectangle& y) {
    const std::uint32_t areaX = x.width * x.height;
    const std::uint32_t areaY = y.width * y.height;
    if (areaX != areaY)
        return areaX > areaY;
    if (x.height != y.height)
        return x.height > y.height;
    return x.width > y.width;
}

} // namespace util
