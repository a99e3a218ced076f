#pragma once

#include "mox/API.h"

#include <memory>
#include <vector>

namespace moxx {

class Material;

// Helpers that encoders use on generated shapes. Matrices are 16 doubles in column-major order
// with the translation in elements 12 to 14.
namespace ShapeUtils {

// out = M * (in, 1) without the fourth row (no division by w).
MOX_CORE_API void transformPoint(const std::vector<double>& matrix, const double* in, double* out);

// A new material: second, with the values that first sets itself applied over it. Both must be
// materials of this library (std::bad_cast otherwise).
MOX_CORE_API std::shared_ptr<Material> combineMaterials(const Material& first, const Material& second);

} // namespace ShapeUtils
} // namespace moxx
