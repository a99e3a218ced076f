/*
 * Turns a size argument and the scope size along one axis into a tile length.
 */
#include "builtins/transforms/ProjectionTileSize.h"

#include "shape/Shape.h"

#include <cmath>

double projectionTileSize(int axis, const Shape& shape, std::int32_t kind, double value) {
    const double size = shape.scopeSize[axis];
    switch (static_cast<SizeKind>(kind)) {
    case SizeKind::Absolute: return value;
    case SizeKind::Relative: return size * value;
    case SizeKind::Floating: {
        if (std::fabs(value) <= 1e-25)
            return size;
        // Size 10 and value 3 give 3 steps of 3.33; size 1 and value 4 round to 0 steps, so the
        // whole size is used.
        const double steps = std::rint(std::fabs(size) / std::fabs(value));
        return steps >= 1.0 ? std::fabs(size) / steps : std::fabs(size);
    }
    default: return 0.0;
    }
}
