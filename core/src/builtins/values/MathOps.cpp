/*
 * Computes degree-based trigonometry, domain-checked roots and inverse functions, text
 * concatenation and random draws for scalar values. A checked function tests its argument first
 * and, on failure, sends one message to the caller's Warnings and returns a quiet NaN without
 * calling the math library. The chance and range draws both go through drawUnit, so each consumes
 * exactly one value of the generator.
 */
#include "builtins/values/MathOps.h"

#include "util/common/StringUtils.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace values {

namespace {

// printf's %f of the argument, pasted between the two texts.
std::wstring invalidArgument(double x, const wchar_t* requirement) {
    // %f prints every integer digit. The largest finite double needs 309 of them, and sign, point
    // and six decimals bring that to 317 characters, so 400 is enough.
    char number[400];
    std::snprintf(number, sizeof number, "%f", x);
    return L"Invalid argument: " + util::StringUtils::toOSWide(number) + L". Returning NaN. " + requirement;
}

constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

} // namespace

double sinDeg(double degrees) {
    return std::sin(degrees * DEG_TO_RAD);
}
double cosDeg(double degrees) {
    return std::cos(degrees * DEG_TO_RAD);
}
double tanDeg(double degrees) {
    return std::tan(degrees * DEG_TO_RAD);
}
double atan2Deg(double y, double x) {
    return std::atan2(y, x) * RAD_TO_DEG;
}
double atanDeg(double x) {
    return std::atan(x) * RAD_TO_DEG;
}

double checkedSqrt(double x, Warnings& warnings) {
    // The negated test lets NaN through to std::sqrt, because NaN < 0 is false; x >= 0 would send
    // it to the warning.
    if (!(x < 0))
        return std::sqrt(x);
    warnings.warning(invalidArgument(x, L"Argument must not be negative."));
    return QUIET_NAN;
}

double checkedAcosDeg(double x, Warnings& warnings) {
    if (!(x < -1 || x > 1))
        return std::acos(x) * RAD_TO_DEG;
    warnings.warning(invalidArgument(x, L"Argument must be in [-1,1]."));
    return QUIET_NAN;
}

double checkedAsinDeg(double x, Warnings& warnings) {
    if (!(x < -1 || x > 1))
        return std::asin(x) * RAD_TO_DEG;
    warnings.warning(invalidArgument(x, L"Argument must be in [-1,1]."));
    return QUIET_NAN;
}

vm::StringRef concatText(const std::wstring& a, double b) {
    auto s = std::make_shared<std::wstring>(a);
    util::StringUtils::formatNumber(*s, b);
    return s;
}
vm::StringRef concatText(double a, const std::wstring& b) {
    auto s = std::make_shared<std::wstring>();
    util::StringUtils::formatNumber(*s, a);
    *s += b;
    return s;
}
vm::StringRef concatText(bool a, const std::wstring& b) {
    return std::make_shared<const std::wstring>((a ? L"true" : L"false") + b);
}
vm::StringRef concatText(const std::wstring& a, bool b) {
    return std::make_shared<const std::wstring>(a + (b ? L"true" : L"false"));
}
vm::StringRef concatText(const std::wstring& a, const std::wstring& b) {
    return std::make_shared<const std::wstring>(a + b);
}

double drawUnit(RandomGenerator& generator) {
    return generator.nextValue();
}

bool drawChance(RandomGenerator& generator, double probability) {
    // The comparison is strict, so a probability of 0 fails even on a draw of 0.
    return probability > drawUnit(generator);
}

double drawRange(RandomGenerator& generator, double min, double max) {
    // A draw of 0.25 between 2 and 6 gives 0.25 * 4 + 2 = 3.
    return drawUnit(generator) * (max - min) + min;
}

} // namespace values
