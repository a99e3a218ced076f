#pragma once

#include "util/math/RandomGenerator.h"
#include "values/ValueTypes.h"

#include <string>

// Scalar math, the value tests, string concatenation with numbers and the random draws.
namespace values {

// Where the builtins with a domain check put their warning.
class Warnings {
public:
    virtual ~Warnings() = default;
    virtual void warning(const std::wstring& message) = 0;
};

constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;

double sinDeg(double degrees);
double cosDeg(double degrees);
double tanDeg(double degrees);
double atan2Deg(double y, double x);
double atanDeg(double x);
// Negative arguments warn and give NaN; -0 and NaN are computed.
double checkedSqrt(double x, Warnings& warnings);
// Arguments outside [-1, 1] warn and give NaN; NaN is computed.
double checkedAcosDeg(double x, Warnings& warnings);
double checkedAsinDeg(double x, Warnings& warnings);

// "_$add": a new string of both texts.
vm::StringRef concatText(const std::wstring& a, double b);
vm::StringRef concatText(double a, const std::wstring& b);
vm::StringRef concatText(bool a, const std::wstring& b);
vm::StringRef concatText(const std::wstring& a, bool b);
vm::StringRef concatText(const std::wstring& a, const std::wstring& b);

// One draw of a generator: the new state over (modulus - 1), divided in single precision.
double drawUnit(RandomGenerator& generator);
// "p": one draw u, then probability > u.
bool drawChance(RandomGenerator& generator, double probability);
// "rand": one draw u, then u * (max - min) + min.
double drawRange(RandomGenerator& generator, double min, double max);

} // namespace values
