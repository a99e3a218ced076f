/*
 * Turns doubles into JSON number text by fixed arithmetic: optional rounding to a step, a choice
 * of plain or scientific notation, then up to sixteen fraction digits without trailing zeros.
 * makePrecision builds the rounding record that formatDouble accepts; a null record means no
 * rounding. The caller owns the buffer, and no terminating zero is written.
 */
#include "common/JsonNumbers.h"

#include "util/common/StaticInitGuard.h"

#include <array>
#include <atomic>
#include <cmath>

namespace common::json {

namespace {

constexpr int MAX_POWER = 308;
constexpr double FRACTION_SCALE = 1e16;

// 10^0 .. 10^308, each std::pow(10, k), so scaling does not depend on how often it is asked.
const std::array<double, MAX_POWER + 1>& powersOfTen() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::array<double, MAX_POWER + 1> table = [] {
        std::array<double, MAX_POWER + 1> t{};
        for (int k = 0; k <= MAX_POWER; ++k)
            t[static_cast<std::size_t>(k)] = std::pow(10.0, k);
        return t;
    }();
    return table;
}

std::size_t appendText(char* out, std::size_t at, const char* text) {
    while (*text != '\0')
        out[at++] = *text++;
    return at;
}

// The decimal digits of n, at least minDigits of them.
std::size_t appendUnsigned(char* out, std::size_t at, std::uint64_t n, int minDigits) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    // Digits are collected lowest first, so zeros added here come out in front.
    while (count < minDigits)
        digits[count++] = '0';
    while (count > 0)
        out[at++] = digits[--count];
    return at;
}

} // namespace

Precision makePrecision(double requestedStep) {
    // The 1e-8 absorbs noise in log10, so a result just above 3 still gives 3 digits. A step of
    // 0.005 gives 2.301, hence 3 digits and an effective step of 0.001.
    const auto digits = static_cast<std::uint64_t>(std::ceil(std::fabs(std::log10(requestedStep)) - 1e-8));
    const double inverse = std::pow(10.0, static_cast<double>(digits));
    return {1.0 / inverse, inverse, digits};
}

std::size_t formatDouble(double value, const Precision* precision, char* out) {
    if (std::isnan(value))
        return appendText(out, 0, "\"nan\"");
    if (std::isinf(value))
        return appendText(out, 0, value > 0 ? "\"+inf\"" : "\"-inf\"");

    double v = value;
    if (precision != nullptr && precision->step != 1e-16) {
        // Anything nearer to zero than one step becomes zero: with step 0.001, 0.0007 gives 0.
        if (v > -precision->step && v < precision->step)
            v = 0.0;
        else
            v = std::rint(v * precision->inverse) * precision->step;
    }

    const auto& powers = powersOfTen();
    const double magnitude = std::fabs(v);
    // Plain notation covers 0.001 up to but excluding 100000; 123456 becomes 1.23456e05.
    const bool scientific = !(v == 0.0 || (magnitude >= 0.001 && magnitude < 100000.0));
    double number = magnitude;
    int exponent = 0;
    if (scientific) {
        if (magnitude >= 1.0) {
            exponent = static_cast<int>(std::floor(std::log10(magnitude)));
            number = magnitude / powers[static_cast<std::size_t>(exponent)];
        } else {
            const int k = static_cast<int>(std::ceil(-std::log10(magnitude)));
            // For the smallest subnormal values 10^k would overflow a double, so the scaling is
            // split in two.
            number = k > MAX_POWER ? magnitude * powers[MAX_POWER] * powers[static_cast<std::size_t>(k - MAX_POWER)]
                                   : magnitude * powers[static_cast<std::size_t>(k)];
            exponent = -k;
        }
    }

    double integral = 0.0;
    const double fractional = std::modf(number, &integral);
    auto whole = static_cast<std::uint64_t>(integral);
    auto fraction = static_cast<std::uint64_t>(std::floor(fractional * FRACTION_SCALE + 0.5));
    // A fraction that rounds up to a full unit carries into the whole part.
    if (fraction >= static_cast<std::uint64_t>(FRACTION_SCALE)) {
        fraction -= static_cast<std::uint64_t>(FRACTION_SCALE);
        ++whole;
    }
    int fractionDigits = 16;
    // For 0.05 the fraction shrinks to 5 with two digits left, and the padding restores "05".
    while (fractionDigits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --fractionDigits;
    }

    std::size_t at = 0;
    // A value whose digits are all zero gets no minus sign.
    if (v < 0 && (whole != 0 || fractionDigits != 0))
        out[at++] = '-';
    at = appendUnsigned(out, at, whole, 1);
    out[at++] = '.';
    at = fractionDigits == 0 ? appendText(out, at, "0") : appendUnsigned(out, at, fraction, fractionDigits);
    if (scientific) {
        out[at++] = 'e';
        if (exponent < 0)
            out[at++] = '-';
        at = appendUnsigned(out, at, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), 2);
    }
    return at;
}

} // namespace common::json
