#include "ValueTestUtils.h"

#include "builtins/values/StringOps.h"
#include "values/SharedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace valuetest;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::uint64_t LIMIT = 100000;

struct CollectedErrors : values::Errors {
    std::vector<std::wstring> messages;
    void error(const std::wstring& message) override { messages.push_back(message); }
};

TEST(StringBuiltins, CountSubstringFindLen) {
    EXPECT_EQ(values::countOccurrences(L"abc", L""), 0);
    EXPECT_EQ(values::countOccurrences(L"", L"a"), 0);
    EXPECT_EQ(values::countOccurrences(L"a-b-c", L"-"), 2);
    EXPECT_EQ(values::countOccurrences(L"aaaa", L"aa"), 2);

    const struct {
        std::wstring s;
        double start, end;
        std::wstring expected;
    } cuts[] = {
        {L"abcdef", 1, 3, L"bc"},
        {L"abc", -5, 2, L"ab"},
        {L"abc", 2, 10, L"c"},
        {L"abc", 2, 1, L""},
        {L"abcdef", 0.5, 2.5, L"ab"},
        {L"abc", NaN, 2, L""},
        {L"abc", 0, NaN, L""},
        {L"abc", -1e300, 1e300, L"abc"},
        {L"abc", -INF, INF, L"abc"},
        {L"abc", 5e9, 6e9, L""},
        {L"\U0001F600x", 0, 1, L"\U0001F600"},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(*values::substring(str(c.s), c.start, c.end), c.expected) << c.start << " " << c.end;
    EXPECT_EQ(values::substring(str(L"abc"), 2, 1), values::emptyString());

    const struct {
        std::wstring s, sub;
        double n, expected;
    } finds[] = {
        {L"abcabc", L"bc", 0, 1}, {L"abcabc", L"bc", 1, 4}, {L"abcabc", L"bc", 2, -1}, {L"abc", L"", 0, -1},
        {L"abc", L"b", -1, -1},   {L"a-b-c", L"-", 0.5, 3}, {L"aaa", L"aa", 1, -1},    {L"abc", L"c", 1e300, -1},
    };
    for (const auto& f : finds)
        EXPECT_EQ(values::findOccurrence(f.s, f.sub, f.n), f.expected) << f.n;
    EXPECT_EQ(values::length(L""), 0);
    EXPECT_EQ(values::length(L"\U0001F600"), 1);
}

struct SplitCase {
    std::wstring s, separator;
    std::vector<std::wstring> pieces;
};

TEST(SplitString, CharactersLiteralAndPattern) {
    const SplitCase cases[] = {
        {L"a;b", L";", {L"a", L"b"}},
        {L"a;b", L"", {L"", L"a", L";", L"b", L""}},
        {L"abc", L"$", {L"", L"a", L"b", L"c", L""}},
        {L",a,,b,", L",", {L"", L"a", L"", L"b", L""}},
        {L"a1b22c", L"$[0-9]+", {L"a", L"b", L"c"}},
        {L"a.b", L".", {L"a", L"b"}},
        {L"a.b", L"$.", {L"", L"", L"", L""}},
        {L"a-b", L"$-", {L"a", L"b"}},
        {L"ab", L"$x*", {L"", L"a", L"b", L""}},
        {L"a::b::", L"::", {L"a", L"b", L""}},
        {L"xaxbx", L"$(?<=a)x", {L"xa", L"bx"}},    // look-behind sees the text before the search start
        {L"aXbX", L"$^a|X", {L"", L"", L"b", L""}}, // '^' only at the start of the text
    };
    CollectedErrors errors;
    for (const auto& c : cases) {
        const auto a = values::splitString(str(c.s), c.separator, LIMIT, errors);
        EXPECT_EQ(texts(*a), c.pieces) << c.separator;
        EXPECT_EQ(a->getRows(), 1u);
    }
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_EQ(values::splitString(str(L""), L";", LIMIT, errors), values::singleEmptyStringArray());
}

TEST(SplitString, BadPatternIsReportedAndGivesAnEmptyArray) {
    CollectedErrors errors;
    const auto a = values::splitString(str(L"a(b"), L"$(", 0, errors);
    EXPECT_EQ(a->getRows(), 0u);
    EXPECT_EQ(a->size(), 0u);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_FALSE(errors.messages[0].empty());
}

TEST(SplitString, SizeLimitFailsBeforeAnyPiece) {
    CollectedErrors errors;
    const struct {
        std::wstring s, separator;
        std::uint64_t limit;
        const char* message;
    } cases[] = {
        {L"a,b,c,d", L",", 3, "Array size 4 exceeds maximum size 3"},
        {L"a,,b,,c,,d", L",,", 3, "Array size 4 exceeds maximum size 3"},
        {L"abc", L"", 3, "Array size 5 exceeds maximum size 3"},
        {L"a1b2c3d", L"$[0-9]", 3, "Array size 4 exceeds maximum size 3"},
        {L"a", L";", 0, "Array size 1 exceeds maximum size 0"},
        {L"a", L"$[0-9]", 0, "Array size 1 exceeds maximum size 0"},
    };
    for (const auto& c : cases) {
        try {
            values::splitString(str(c.s), c.separator, c.limit, errors);
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_TRUE(errors.messages.empty());
}

TEST(ArrayText, OneRowAndMatrixForms) {
    EXPECT_EQ(*floats({1, 2.5})->toText(), L"(2)[1,2.5]");
    EXPECT_EQ(*bools({1, 0})->toText(), L"(2)[true,false]");
    EXPECT_EQ(*strings({L"a", L"b c"})->toText(), L"(2)[a,b c]");
    EXPECT_EQ(*floats({1, 10, 100, 2}, 2)->toText(), L"(2x2)\n     1   10\n   100    2");
    EXPECT_EQ(*strings({L"x", L"yyy"}, 2)->toText(), L"(2x1)\n     x\n   yyy");
    EXPECT_EQ(*RX::FloatArray::emptyArray()->toText(), L"(0)[]");
    EXPECT_EQ(*RX::BoolArray::emptyArray()->toText(), L"(0)[]");
    EXPECT_EQ(RX::StringArray::emptyArray()->toText(), RX::FloatArray::emptyArray()->toText());
}

TEST(ArrayText, LongArraysAreCut) {
    const auto a = floats(std::vector<double>(20000, 0.123456789));
    const std::wstring text = *a->toText();
    // "(20000)[" is 8 units, each element 11 plus its comma: the 833rd element passes 9999.
    const std::wstring tail = L",...(19167 more)]";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.size(), 8 + 833 * 11 + 832 + tail.size());

    const auto m = floats(std::vector<double>(20000, 0.5), 100);
    const std::wstring matrix = *m->toText();
    const std::size_t cut = matrix.find(L" ...(");
    ASSERT_NE(cut, std::wstring::npos);
    EXPECT_GT(cut, 9999u);
    EXPECT_LT(cut, 9999u + 7);
    EXPECT_EQ(matrix.back(), L')');
}

TEST(ArrayText, BuiltOnceAndShared) {
    const auto a = floats({1, 2, 3});
    const auto first = a->toText();
    EXPECT_EQ(a->toText(), first);
    const auto b = floats(std::vector<double>(5000, 1.5));
    std::vector<RX::FloatArray::TextPtr> seen(8);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&b, &s] { s = b->toText(); });
    for (auto& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, seen[0]);
}

TEST(Conversions, BoolTextsAndNumbers) {
    for (const wchar_t* f : {L"f", L"false", L"0", L"0.0", L"0.00", L"0.000", L"0.0000", L"0.00000", L"0.000000"})
        EXPECT_FALSE(values::textToBool(f)) << f;
    for (const wchar_t* t : {L"", L"False", L"F", L" 0", L"0.0000000", L"-0", L"00", L"true"})
        EXPECT_TRUE(values::textToBool(t)) << t;
    EXPECT_EQ(*values::numberText(0.1), L"0.1");
    EXPECT_EQ(*values::numberText(1e20), L"1.0e20");
    EXPECT_EQ(*values::numberText(NaN), L"nan");
    EXPECT_EQ(*values::numberText(-0.0), L"-0");

    const auto f = values::floatArrayOf(*strings({L"1", L"x"}));
    EXPECT_EQ(f->getData()[0], 1);
    EXPECT_TRUE(std::isnan(f->getData()[1]));
    EXPECT_EQ(elements(*values::floatArrayOf(*bools({1, 0}, 2))), (std::vector<double>{1, 0}));
    EXPECT_EQ(values::floatArrayOf(*bools({1, 0}, 2))->getRows(), 2u);
    EXPECT_EQ(elements(*values::boolArrayOf(*floats({0, 2, NaN, -0.0}))), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(elements(*values::boolArrayOf(*strings({L"f", L"false", L"true"}))),
              (std::vector<std::uint8_t>{0, 0, 1}));
}

TEST(Print, TextsAndLineFeeds) {
    std::wstring out;
    values::appendPrint(out, 2.0);
    values::appendPrint(out, true);
    values::appendPrint(out, NaN);
    values::appendPrint(out, std::wstring(L"s"));
    values::appendPrint(out, *floats({1, 2, 3}));
    EXPECT_EQ(out, L"2\ntrue\nnan\ns\n(3)[1,2,3]\n");
}

} // namespace
