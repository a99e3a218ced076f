#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace util {

// Coordinates are stored and processed in single precision: a double beyond the float range
// turns into an infinity there, so it is refused like NaN and the infinities.
inline bool isFiniteFloatCoordinate(double value) {
    return std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

inline bool allFiniteFloatCoordinates(const double* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!isFiniteFloatCoordinate(values[i]))
            return false;
    return true;
}

} // namespace util
