#pragma once

#include <cstdint>

class Shape;

// The hole faces over all meshes of the shape's geometry: the entries of each hole table group
// between its outer face and its end marker.
std::uint64_t countHoles(const Shape& shape);
