/*
 * Orders packing rectangles by their sides alone, using the shared page placement order.
 */
#include "util/materials/RectanglePacking.h"

#include "util/materials/PagePlacement.h"

namespace util {

bool compareRectanglesForPacking(const PackingRectangle& x, const PackingRectangle& y) {
    return packsBefore(x.width, x.height, y.width, y.height);
}

} // namespace util
