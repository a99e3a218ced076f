// Math builtins: the functions of the rule language over doubles. Angles are in
// degrees.
#include "vm/Processor.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// printf's "%f" of the value (fixed notation, six fraction digits), widened.
std::wstring fixedText(double value) {
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return std::wstring(text.begin(), text.end());
}

} // namespace

double Processor::sqrt(double x) {
    // NaN is not below 0 and takes the plain path.
    if (!(x < 0.0))
        return std::sqrt(x);
    addWarning(L"Invalid argument: " + fixedText(x) + L". Returning NaN. Argument must not be negative.");
    return std::numeric_limits<double>::quiet_NaN();
}

double Processor::atan2(double y, double x) {
    return std::atan2(y, x) * DEGREES_PER_RADIAN;
}

bool Processor::isnan(double x) {
    return x != x;
}
