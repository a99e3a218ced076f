#pragma once

#include <cstdint>

class Shape;

// The kinds of a size or offset argument of the placement and texturing builtins.
enum class SizeKind : std::int32_t { Absolute = 0, Relative = 1, Floating = 2, Ratio = 3 };

// The length one size argument stands for along a scope axis (0 x, 1 y, 2 z): the value itself,
// the value times the scope size, the step nearest to the value that divides the size into whole
// parts, or 0 for a ratio (and any unknown kind).
double projectionTileSize(int axis, const Shape& shape, std::int32_t kind, double value);
