#pragma once

#include "util/math/Vector.h"

#include <cstdint>
#include <vector>

namespace util {

// Parity of six axis rays (+x, -x, +y, -y, +z, -z) against the triangles: hits beyond the point
// count once per 0.0008 of distance, so a ray through a shared edge or corner is not counted
// twice; inside only when every count is odd.
bool isPointInsideMesh(const Vector3<float>& point, const std::vector<Vector3<float>>& positions,
                       const std::vector<std::uint32_t>& triangleIndices);

} // namespace util
