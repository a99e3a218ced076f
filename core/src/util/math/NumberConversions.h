#pragma once

#include <cstdint>
#include <limits>

namespace vm {

// The machine's one double-to-int conversion: truncation toward zero; NaN and values whose
// truncation lies outside the int range give -2147483648.
inline std::int32_t d2i(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace vm
