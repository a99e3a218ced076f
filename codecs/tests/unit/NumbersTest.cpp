/*
 * Checks the number parsers of common::cnumbers against fixed texts, whatever the locale. A table
 * drives parseDouble, which must take the whole token. The other tests cover extractDouble on a
 * stream and the prefix parsers, which stop at the first character that no longer fits.
 */
#include "common/CNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace {

using namespace common::cnumbers;

// value counts only when ok is true; the 0 in the refused rows is a filler.
struct Case {
    const char* token;
    bool ok;
    double value;
};

// Exactly the C locale's tokens, in whatever locale the process runs.
const Case CASES[] = {
    {"1", true, 1.0},
    {"-2.5", true, -2.5},
    {"+3", true, 3.0},
    {"1e3", true, 1000.0},
    {"1.5E-2", true, 0.015},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {"inf", true, std::numeric_limits<double>::infinity()},
    {"-INF", true, -std::numeric_limits<double>::infinity()},
    {"Infinity", true, std::numeric_limits<double>::infinity()},
    {"nan", true, std::numeric_limits<double>::quiet_NaN()},
    {"NaN", true, std::numeric_limits<double>::quiet_NaN()},
    {"1,5", false, 0},
    {"1 ", false, 0},
    {" 1", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"2-", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {"0x10", false, 0},
    {"", false, 0},
    {"abc", false, 0},
    {"1e999", false, 0},
};

TEST(CNumbers, ParsesExactlyTheCLocaleTokens) {
    for (const Case& c : CASES) {
        // No token yields -7.0, so finding it afterwards proves that a refused token left the
        // output untouched.
        double value = -7.0;
        EXPECT_EQ(parseDouble(c.token, value), c.ok) << c.token;
        // NaN never equals itself, so it needs a branch of its own.
        if (!c.ok)
            EXPECT_EQ(value, -7.0) << c.token;
        else if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.token;
        else
            EXPECT_EQ(value, c.value) << c.token;
    }
}

// A host locale with a comma as decimal point.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(CNumbers, ExtractionIgnoresTheStreamLocaleAndFailsLikeStandardExtraction) {
    // The locale set below owns the facet made with new and deletes it.
    std::istringstream in(" 0.25\n  -1e2 x 7");
    // A locale whose numbers use other separators must not matter.
    in.imbue(std::locale(std::locale::classic(), new CommaNumbers));
    // Unlike parseDouble, a failed extractDouble stores 0; c starts at 5 to make that visible.
    double a = 0, b = 0, c = 5;
    extractDouble(in, a);
    extractDouble(in, b);
    EXPECT_EQ(a, 0.25);
    EXPECT_EQ(b, -100.0);
    // The blank after -1e2 ends the number before the end of the text, so not even eofbit is set.
    EXPECT_TRUE(in.good());
    extractDouble(in, c);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(c, 0.0);
}

TEST(CNumbers, PrefixReadsAsStodDoes) {
    EXPECT_EQ(parseDoublePrefix(" 2x"), 2.0);
    EXPECT_EQ(parseDoublePrefix("0.5"), 0.5);
    try {
        parseDoublePrefix("x");
        // Reached only when nothing was thrown.
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
    try {
        parseDoublePrefix("1e999");
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stod argument out of range");
    }
    std::int32_t v = 0;
    // A minus after the digits ends the number: "12-3" gives 12.
    EXPECT_TRUE(parseInt32Prefix("12-3", v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(parseInt32Prefix("-4", v));
    EXPECT_EQ(v, -4);
    EXPECT_FALSE(parseInt32Prefix("-", v));
    // 99999999999 is above 2147483647, the largest 32-bit value.
    EXPECT_FALSE(parseInt32Prefix("99999999999", v));
}

} // namespace
