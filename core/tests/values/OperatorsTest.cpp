#include "ValueTestUtils.h"

#include "builtins/values/ElementOps.h"
#include "values/SharedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace valuetest;
using values::Compare;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no failure>";
}

TEST(ElementOperators, DimensionsMustMatch) {
    const auto a23 = floats({1, 2, 3, 4, 5, 6}, 2);
    const auto sum = values::arith(values::Arith::Add, *a23, *a23);
    EXPECT_EQ(sum->getRows(), 2u);
    EXPECT_EQ(elements(*sum), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(failureOf([&] {
                  values::arith(values::Arith::Mul, *a23, *floats({1, 2, 3, 4, 5, 6}, 3));
              }),
              "Array dimensions do not match: (2x3) vs. (3x2)");
    const auto& empty = RX::FloatArray::emptyArray();
    EXPECT_EQ(failureOf([&] {
                  values::arith(values::Arith::Add, *empty, *floats({1, 2, 3}));
              }),
              "Array dimensions do not match: (0x0) vs. (1x3)");
    EXPECT_EQ(values::arith(values::Arith::Add, *empty, *empty)->size(), 0u);
    EXPECT_EQ(values::arith(values::Arith::Add, *empty, 1.0)->getRows(), 0u);
    EXPECT_EQ(failureOf([&] {
                  values::concat(*strings({L"a", L"b"}), *bools({1, 0, 1}));
              }),
              "Array dimensions do not match: (1x2) vs. (1x3)");
}

// Tables need not be rectangular: equal rows and columns but different element counts must not
// let the loop read past the shorter array.
TEST(ElementOperators, EqualShapesWithDifferentCountsDoNotMatch) {
    const auto five = floats({1, 2, 3, 4, 5}, 2); // 2 x 2 by division, 5 cells
    const auto four = floats({1, 2, 3, 4}, 2);
    EXPECT_EQ(failureOf([&] { values::arith(values::Arith::Add, *four, *five); }),
              "Array dimensions do not match: (2x2) vs. (2x2)");
    EXPECT_EQ(failureOf([&] {
                  values::compare(Compare::Eq, *strings({L"a", L"b", L"c", L"d"}, 2),
                                  *strings({L"a", L"b", L"c", L"d", L"e"}, 2));
              }),
              "Array dimensions do not match: (2x2) vs. (2x2)");
    EXPECT_FALSE(values::arraysEqual(*four, *five));
    EXPECT_FALSE(values::arraysEqual(*five, *four));
}

TEST(ElementOperators, ArithmeticIsIEEE) {
    const auto quotient = values::arith(values::Arith::Div, *floats({1, -1, 0}), 0.0);
    EXPECT_EQ(quotient->getData()[0], INF);
    EXPECT_EQ(quotient->getData()[1], -INF);
    EXPECT_TRUE(std::isnan(quotient->getData()[2]));
    EXPECT_EQ(elements(*values::arith(values::Arith::Rem, *floats({5.5, -7, 7}), *floats({2, 3, -3}))),
              (std::vector<double>{1.5, -1, 1}));
    EXPECT_TRUE(std::isnan(values::arith(values::Arith::Rem, *floats({4}), 0.0)->getData()[0]));
    EXPECT_EQ(elements(*values::arith(values::Arith::Sub, 10.0, *floats({1, 2}))), (std::vector<double>{9, 8}));
    EXPECT_EQ(elements(*values::arith(values::Arith::Div, 1.0, *floats({4}))), (std::vector<double>{0.25}));
    EXPECT_EQ(elements(*values::arith(values::Arith::Rem, 7.0, *floats({INF}))), (std::vector<double>{7}));

    const auto negated = values::negate(*floats({0}));
    EXPECT_TRUE(std::signbit(negated->getData()[0]));
    EXPECT_EQ(texts(*values::concat(std::wstring(L"a"), *negated)), (std::vector<std::wstring>{L"a-0"}));
}

TEST(ElementOperators, ConcatenationTexts) {
    EXPECT_EQ(texts(*values::concat(*strings({L"a", L"b"}), true)), (std::vector<std::wstring>{L"atrue", L"btrue"}));
    EXPECT_EQ(texts(*values::concat(false, *strings({L"x"}))), (std::vector<std::wstring>{L"falsex"}));
    EXPECT_EQ(texts(*values::concat(*floats({NaN, INF}), std::wstring(L"m"))),
              (std::vector<std::wstring>{L"nanm", L"infm"}));
    EXPECT_EQ(texts(*values::concat(*bools({1, 0}, 2), *strings({L"x", L"y"}, 2))),
              (std::vector<std::wstring>{L"truex", L"falsey"}));
    EXPECT_EQ(texts(*values::concat(2.5, *strings({L"x"}))), (std::vector<std::wstring>{L"2.5x"}));
    EXPECT_EQ(values::concat(*strings({L"x", L"y"}, 2), 1.0)->getRows(), 2u);
}

TEST(ElementOperators, ComparisonsWithNaNAndStrings) {
    const auto nan1 = floats({NaN, 1});
    const struct {
        Compare op;
        std::vector<std::uint8_t> same;     // [NaN, 1] op [NaN, 1]
        std::vector<std::uint8_t> withZero; // [NaN, 1] op 0
    } cases[] = {
        {Compare::Lt, {0, 0}, {0, 0}},  {Compare::Leq, {0, 1}, {0, 0}}, {Compare::Gt, {0, 0}, {0, 1}},
        {Compare::Geq, {0, 1}, {0, 1}}, {Compare::Eq, {0, 1}, {0, 0}},  {Compare::Neq, {1, 0}, {1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(elements(*values::compare(c.op, *nan1, *nan1)), c.same) << static_cast<int>(c.op);
        EXPECT_EQ(elements(*values::compare(c.op, *nan1, 0.0)), c.withZero) << static_cast<int>(c.op);
    }
    // scalar first is the mirrored comparison
    EXPECT_EQ(elements(*values::compare(Compare::Lt, 0.0, *floats({-1, 1}))), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(elements(*values::compare(Compare::Geq, std::wstring(L"b"), *strings({L"a", L"c", L"b"}))),
              (std::vector<std::uint8_t>{1, 0, 1}));
    EXPECT_EQ(elements(*values::compare(Compare::Lt, *strings({L"B", L"ab"}), *strings({L"a", L"abc"}))),
              (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(elements(*values::compare(Compare::Neq, true, *bools({1, 0}))), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(elements(*values::compare(Compare::Eq, *floats({0.0}), -0.0)), (std::vector<std::uint8_t>{1}));
}

TEST(ElementOperators, Logic) {
    EXPECT_EQ(elements(*values::logicalNot(*bools({1, 0}))), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(elements(*values::logic(values::Logic::And, *bools({1, 0, 1}), *bools({1, 1, 0}))),
              (std::vector<std::uint8_t>{1, 0, 0}));
    EXPECT_EQ(elements(*values::logic(values::Logic::Or, false, *bools({1, 0}))), (std::vector<std::uint8_t>{1, 0}));
}

TEST(StringOrder, UnitsCompareUnsigned) {
    const struct {
        std::wstring a, b;
        bool less;
    } cases[] = {
        {L"B", L"a", true},
        {L"ab", L"abc", true},
        {L"", L"a", true},
        {L"a", L"a", false},
        {L"\uFFFF", L"\U0001F600", true},
        {L"\U0001F600", L"a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values::compareValues(Compare::Lt, c.a, c.b), c.less);
        EXPECT_EQ(values::compareValues(Compare::Geq, c.a, c.b), !c.less);
    }
    EXPECT_TRUE(values::compareValues(Compare::Eq, std::wstring(L"a"), std::wstring(L"a")));
    EXPECT_TRUE(values::compareValues(Compare::Leq, std::wstring(L"a"), std::wstring(L"a")));
    EXPECT_FALSE(values::compareValues(Compare::Gt, std::wstring(L"a"), std::wstring(L"a")));
}

TEST(WholeArrayComparison, ShapeOrder) {
    const auto& empty = RX::FloatArray::emptyArray();
    const struct {
        vm::FloatArrayRef a, b;
        bool less;
    } cases[] = {
        {floats({1, 2}), floats({1, 3}), true},
        {floats({1, 2}), floats({1, 2, 0}), true},       // fewer columns
        {floats({1, 9}, 2), floats({1, 0}), true},       // first row equal over one column
        {floats({1, 2}), floats({1, 2, 0, 0}, 2), true}, // fewer rows
        {empty, floats({5}), true},
        {floats({5}), empty, false},
        {empty, empty, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values::arrayLess(*c.a, *c.b), c.less);
    EXPECT_FALSE(values::arraysEqual(*floats({1, 2}), *floats({1, 2}, 2)));
    EXPECT_TRUE(values::arraysEqual(*strings({L"a"}), *strings({L"a"})));
    EXPECT_TRUE(values::compareValues(Compare::Neq, *bools({1}), *bools({0})));

    const struct {
        Compare op;
        bool empties, nanVsOne, nanVsNan;
    } derived[] = {
        {Compare::Lt, false, false, false}, {Compare::Eq, true, false, false}, {Compare::Leq, true, false, false},
        {Compare::Gt, false, true, true},   {Compare::Geq, true, true, true},  {Compare::Neq, false, true, true},
    };
    for (const auto& d : derived) {
        EXPECT_EQ(values::compareValues(d.op, *empty, *empty), d.empties);
        EXPECT_EQ(values::compareValues(d.op, *floats({NaN}), *floats({1})), d.nanVsOne);
        EXPECT_EQ(values::compareValues(d.op, *floats({NaN}), *floats({NaN})), d.nanVsNan);
    }
}

TEST(ElementFunctions, ArrayFormsOfScalarFunctions) {
    const auto r = values::rintArray(*floats({0.5, 1.5, 2.5, -0.5}));
    EXPECT_EQ(elements(*r), (std::vector<double>{0, 2, 2, 0}));
    EXPECT_TRUE(std::signbit(r->getData()[3]));
    const auto a = values::absArray(*floats({-0.0, -2}));
    EXPECT_EQ(elements(*a), (std::vector<double>{0, 2}));
    EXPECT_FALSE(std::signbit(a->getData()[0]));
    EXPECT_EQ(elements(*values::ceilArray(*floats({1.2, -1.2}))), (std::vector<double>{2, -1}));
    EXPECT_EQ(elements(*values::floorArray(*floats({1.2, -1.2}))), (std::vector<double>{1, -2}));
    EXPECT_EQ(elements(*values::isnanArray(*floats({NaN, INF, 0}))), (std::vector<std::uint8_t>{1, 0, 0}));
    EXPECT_EQ(elements(*values::isinfArray(*floats({NaN, -INF, 0}))), (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(elements(*values::isNullArray(*strings({L"\uE000", L"", L"\uE000\uE000"}))),
              (std::vector<std::uint8_t>{1, 0, 0}));
}

TEST(ElementFunctions, StringArraysOfBoolsShareTheTwoTexts) {
    const auto s = values::stringArrayOf(*bools({1, 0, 0, 1}, 2));
    EXPECT_EQ(s->getRows(), 2u);
    EXPECT_EQ(texts(*s), (std::vector<std::wstring>{L"true", L"false", L"false", L"true"}));
    EXPECT_EQ(s->getData()[0], values::trueText());
    EXPECT_EQ(s->getData()[1], values::falseText());
    EXPECT_EQ(texts(*values::stringArrayOf(*floats({-0.0, 1e20, NaN}))),
              (std::vector<std::wstring>{L"-0", L"1.0e20", L"nan"}));
}

} // namespace
