#pragma once

#include "util/math/Vector.h"

#include <array>
#include <cstdint>

namespace i3s {

struct FittedBox {
    util::Vector3<double> center{0, 0, 0};
    std::array<util::Vector3<double>, 3> axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    util::Vector3<double> halfExtents{0, 0, 0};
};

// A tight oriented box around count points (x, y, z each) by the ditetrahedron method over
// seven sample directions; never worse (by half surface area) than the axis-aligned box, which
// it keeps unless the fit is strictly smaller. Nearly equal points give the axis-aligned box,
// nearly collinear ones a box along their line. Linear time, no allocation.
void fitOrientedBox(const double* points, std::int32_t count, FittedBox& out);

} // namespace i3s
