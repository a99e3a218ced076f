#pragma once

#include "mox/API.h"

#include <vector>

namespace moxx::MeshUtils {

// Moves every (x, y, z) triple of the list by a column-major 4 x 4 matrix of 16 doubles
// (translation in elements 12 to 14); no perspective division. An incomplete last triple is left
// alone; a matrix of fewer than 16 values throws std::invalid_argument.
MOX_CORE_API void transformCoords(std::vector<double>& coords, const std::vector<double>& matrix);

} // namespace moxx::MeshUtils
