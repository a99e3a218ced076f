#pragma once

#include <string>

namespace util {

// "#rrggbb" in lower case: each component times 255, rounded to the nearest integer (ties to
// even under the default rounding mode), of which the low eight bits are written. Components are
// not clamped, so 1.2 gives "32"; NaN and values beyond the int range count as -2147483648.
std::wstring toHexColorString(double r, double g, double b);

} // namespace util
