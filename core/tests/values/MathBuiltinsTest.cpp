/*
 * Calls the math, text and random helpers directly, without a rule or dispatcher, so exact
 * doubles, signs of zero and generator states can be checked. Domain warnings go to a collecting
 * sink that a test reads afterwards. The random tests set the generator's state by hand, make one
 * draw and compare the result or the state left behind.
 */
#include "builtins/values/MathOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Messages arrive here without the method and function prefix, which is not part of what the
// helpers report.
struct CollectedWarnings : values::Warnings {
    std::vector<std::wstring> messages;
    void warning(const std::wstring& message) override { messages.push_back(message); }
};

TEST(MathBuiltins, DegreesAndExactResults) {
    // The factor from degrees to radians is rounded, so the result is the double just below 0.5
    // and must not be tidied up to it.
    EXPECT_EQ(values::sinDeg(30), 0.49999999999999994);
    EXPECT_EQ(values::atan2Deg(1, 0), 90);
    EXPECT_EQ(values::atan2Deg(0, -1), 180);
    EXPECT_EQ(values::atanDeg(1), 45);
    EXPECT_EQ(values::cosDeg(0), 1);
    CollectedWarnings w;
    EXPECT_EQ(values::checkedAcosDeg(-1, w), 180);
    EXPECT_EQ(values::checkedAsinDeg(1, w), 90);
    // NaN passes through without a warning, unlike a number outside [-1, 1].
    EXPECT_TRUE(std::isnan(values::checkedAcosDeg(NaN, w)));
    EXPECT_TRUE(w.messages.empty());
}

TEST(MathBuiltins, DomainWarnings) {
    CollectedWarnings w;
    EXPECT_TRUE(std::isnan(values::checkedSqrt(-4, w)));
    const double zero = values::checkedSqrt(-0.0, w);
    EXPECT_EQ(zero, 0.0);
    // Negative zero compares equal to zero, so only the sign bit shows that it was kept. It is not
    // below zero and raises no warning.
    EXPECT_TRUE(std::signbit(zero));
    EXPECT_TRUE(std::isnan(values::checkedSqrt(NaN, w)));
    const double nan = values::checkedAcosDeg(1.5, w);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_FALSE(std::signbit(nan));
    EXPECT_TRUE(std::isnan(values::checkedAsinDeg(-2, w)));
    EXPECT_EQ(w.messages, (std::vector<std::wstring>{
                              L"Invalid argument: -4.000000. Returning NaN. Argument must not be negative.",
                              L"Invalid argument: 1.500000. Returning NaN. Argument must be in [-1,1].",
                              L"Invalid argument: -2.000000. Returning NaN. Argument must be in [-1,1].",
                          }));
}

TEST(MathBuiltins, Concatenation) {
    // The explicit wstring matters: a bare wide literal is a pointer and would convert to bool
    // before it converts to a string.
    EXPECT_EQ(*values::concatText(std::wstring(L"x"), 1.0), L"x1");
    EXPECT_EQ(*values::concatText(0.5, std::wstring(L"m")), L"0.5m");
    EXPECT_EQ(*values::concatText(std::wstring(L"a"), NaN), L"anan");
    EXPECT_EQ(*values::concatText(true, std::wstring(L"x")), L"truex");
    EXPECT_EQ(*values::concatText(std::wstring(L"x"), false), L"xfalse");
    EXPECT_EQ(*values::concatText(std::wstring(L""), std::wstring(L"")), L"");
    EXPECT_EQ(*values::concatText(std::wstring(L"a"), -0.0), L"a-0");
}

RandomGenerator generatorAt(std::int32_t state) {
    RandomGenerator g;
    g.state = state;
    return g;
}

TEST(RandomDraws, OneSinglePrecisionDrawPerCall) {
    RandomGenerator g = generatorAt(0);
    EXPECT_EQ(values::drawUnit(g), 0.21132202446460724);
    EXPECT_EQ(g.state, 150889);

    // 238785 steps to 714024 = modulus - 1: the draw is exactly 1
    g = generatorAt(238785);
    // 238785 * 4096 + 150889 is 978214249, one less than 1370 * 714025, hence the largest
    // remainder.
    EXPECT_EQ(values::drawRange(g, 0, 1), 1.0);
    g = generatorAt(238785);
    // The draw must be strictly below the probability, so even a probability of 1 fails when the
    // draw is exactly 1.
    EXPECT_FALSE(values::drawChance(g, 1));
    EXPECT_EQ(g.state, 714024);
    g = generatorAt(238785);
    EXPECT_EQ(values::drawRange(g, 0, 10), 10);

    g = generatorAt(0);
    EXPECT_FALSE(values::drawChance(g, NaN));
    EXPECT_EQ(g.state, 150889); // a NaN probability still draws
    g = generatorAt(0);
    EXPECT_FALSE(values::drawChance(g, 0));
    g = generatorAt(0);
    // Reversed bounds are not swapped: the draw scales the difference of -10 and the lower
    // argument is added, giving about 7.89.
    EXPECT_EQ(values::drawRange(g, 10, 0), 0.21132202446460724 * -10 + 10);
    g = generatorAt(238785);
    // The scaled difference is -0.0, and adding the first bound, 0, turns it into positive zero.
    const double zero = values::drawRange(g, 0, -0.0);
    EXPECT_FALSE(std::signbit(zero));
}

// A host seed at or above the modulus wraps in 32-bit arithmetic: 4096 * 2^20 is 2^32.
TEST(RandomDraws, StatesAboveTheModulusWrap) {
    RandomGenerator g = generatorAt(1 << 20);
    values::drawUnit(g);
    EXPECT_EQ(g.state, 150889);
    // As unsigned, -1 * 4096 wraps to 2^32 - 4096; adding 150889 wraps again to 146793, already
    // below the modulus.
    g = generatorAt(-1); // 0xFFFFFFFF
    values::drawUnit(g);
    EXPECT_EQ(static_cast<std::uint32_t>(g.state), (0xFFFFFFFFu * 4096u + 150889u) % 714025u);
    EXPECT_LT(g.state, 714025);
}

} // namespace
