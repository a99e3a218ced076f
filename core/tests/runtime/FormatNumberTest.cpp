/*
 * Pins the exact text that formatNumber appends for a double, from NaN and infinities to
 * subnormals. The text helper starts from an empty string, so the table sees the number alone, and
 * a second test covers appending.
 */
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::wstring text(double v) {
    std::wstring out;
    util::StringUtils::formatNumber(out, v);
    return out;
}

TEST(FormatNumber, RuleLanguageTexts) {
    // Neighbouring rows mark where the notation changes: 1.5e-5 is written out but 1e-5 takes an
    // exponent, and 1e15 is written out with a bare trailing point while 1e16 takes an exponent.
    // Negative exponents are padded to two digits, and negative zero keeps its sign.
    const std::pair<double, const wchar_t*> table[] = {
        {std::numeric_limits<double>::quiet_NaN(), L"nan"},
        {-std::numeric_limits<double>::quiet_NaN(), L"nan"},
        {std::numeric_limits<double>::infinity(), L"inf"},
        {-std::numeric_limits<double>::infinity(), L"-inf"},
        {0.0, L"0"},
        {-0.0, L"-0"},
        {1.0, L"1"},
        {5.0, L"5"},
        {100.0, L"100"},
        {-2.5, L"-2.5"},
        {0.1, L"0.1"},
        {0.1 + 0.2, L"0.3000000000000001"},
        {1.0 / 3.0, L"0.3333333333333333"},
        {4.0 / 3.0, L"1.333333333333333"},
        {10.0 / 3.0, L"3.333333333333334"},
        {123.456, L"123.456"},
        {0.001, L"0.001"},
        {1.5e-5, L"0.000015"},
        {1e-5, L"1.0e-05"},
        {2.5e-7, L"2.5e-07"},
        {-1e-7, L"-1.0e-07"},
        {1e15, L"1000000000000000."},
        {1e16, L"1.0e16"},
        {1.5e16, L"1.5e16"},
        {1e20, L"1.0e20"},
        {-1e20, L"-1.0e20"},
        {1e100, L"1.0e100"},
        {1e-100, L"1.0e-100"},
        // The largest double below 2 rounds up into the integer part; the result is not renormalised.
        {std::nextafter(2.0, 0.0), L"2"},
        // A scaling whose logarithm rounds up to an integer leaves the mantissa below 1, uncorrected.
        {9.999999999999998e16, L"0.9999999999999998e17"},
        // Subnormals scale in two steps.
        {5e-324, L"4.940656458412466e-324"},
    };
    for (const auto& [value, expected] : table)
        EXPECT_EQ(text(value), expected) << "value " << value;
}

TEST(FormatNumber, AppendsToExistingText) {
    std::wstring out = L"x=";
    util::StringUtils::formatNumber(out, 2.5);
    EXPECT_EQ(out, L"x=2.5");
    // A whole number ending in zero: trimming zeros too eagerly would leave "n1".
    out = L"n";
    util::StringUtils::formatNumber(out, 10.0);
    EXPECT_EQ(out, L"n10");
}

} // namespace
