/*
 * Converts a tile size into a number of tiles, measuring the unwrapped length of the UV set for
 * absolute and floating sizes and using only the value for relative ones.
 */
#include "builtins/texcoords/TileCount.h"

#include "builtins/transforms/ProjectionTileSize.h"
#include "shape/Shape.h"
#include "util/uv/UVUnwarper.h"

#include <cmath>

namespace {

constexpr double TINY_SIZE = 1e-25;

} // namespace

double computeTileCount(std::size_t set, int axis, const Shape& shape, std::int32_t kind, double value) {
    switch (static_cast<SizeKind>(kind)) {
    case SizeKind::Absolute:
    case SizeKind::Floating: {
        const util::UVUnwarper unwarper(*shape.geometry, shape.getSizeMatrix(), set, axis == 1);
        const double length = unwarper.length();
        if (unwarper.isEmpty() || !(0.0 < length))
            return 1.0;
        if (std::fabs(value) <= TINY_SIZE)
            return 1.0;
        const double count = length / value;
        if (static_cast<SizeKind>(kind) == SizeKind::Absolute)
            return count;
        // Length 10 with value 4 gives 2.5, which rounds to the even 2; length 1 with value 4
        // gives 0.25, which rounds to 0 and is raised to 1.
        const double whole = std::rint(count);
        return whole == 0.0 ? 1.0 : whole;
    }
    case SizeKind::Relative: return std::fabs(value) > TINY_SIZE ? 1.0 / value : 0.0;
    default: return 0.0;
    }
}
