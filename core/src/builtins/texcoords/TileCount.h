#pragma once

#include <cstddef>
#include <cstdint>

class Shape;

// How many tiles of the given size (a SizeKind and its value) cover the texture coordinate u
// (axis 0) or v (axis 1) of one set of the shape's geometry: absolute and floating sizes divide the
// unwarped length (floating ones rounded to a whole count, at least 1), a relative size r gives
// 1 / r, a ratio 0.
double computeTileCount(std::size_t set, int axis, const Shape& shape, std::int32_t kind, double value);
