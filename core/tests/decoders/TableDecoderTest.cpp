#include "moxx/Table.h"
#include "resources/BuiltinDecoders.h"
#include "resources/CSV.h"
#include "resources/ParseNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <thread>

namespace {

struct Decoded {
    std::size_t rows;
    std::size_t columns;
    std::vector<std::wstring> cells;
};

std::shared_ptr<moxx::Table> decodeTable(const std::string& bytes) {
    resources::CSVDecoder decoder;
    std::istringstream stream(bytes);
    std::vector<std::shared_ptr<moxx::Content>> results;
    std::wstring warnings;
    decoder.decode(results, stream, nullptr, L"file:/t.csv", nullptr, warnings);
    EXPECT_EQ(results.size(), 1u);
    return std::dynamic_pointer_cast<moxx::Table>(results.at(0));
}

Decoded decoded(const std::string& bytes) {
    const auto table = decodeTable(bytes);
    Decoded d{table->getNumRows(), table->getNumCols(), {}};
    for (const auto& cell : *table->getStrings())
        d.cells.push_back(*cell);
    EXPECT_EQ(table->getNumCells(), d.cells.size());
    return d;
}

TEST(CSVDecoder, DelimiterDetectionAndCells) {
    struct Case {
        const char* text;
        std::size_t rows;
        std::size_t columns;
        std::vector<std::wstring> cells;
    };
    const std::vector<Case> cases = {
        {"a,b\nc,d\n", 2, 2, {L"a", L"b", L"c", L"d"}},
        // One ";" and one "," per line: "," comes first.
        {"x;y,z\n1;2,3", 2, 2, {L"x;y", L"z", L"1;2", L"3"}},
        // An empty line has no candidate: line feed.
        {"a,b\n\nc,d", 3, 1, {L"a,b", L"", L"c,d"}},
        // One line: the most frequent, the earlier on equal counts.
        {"a b,c", 1, 2, {L"a b", L"c"}},
        {"a;b;c,d", 1, 3, {L"a", L"b", L"c,d"}},
        {"abc", 1, 1, {L"abc"}},
        {"", 0, 0, {}},
        {"\n\n\r\n", 0, 0, {}},
        // Ragged: counts 1 and 0, line feed.
        {"a,b\nc", 2, 1, {L"a,b", L"c"}},
        // Quotes: a doubled quote is one, delimiters and line feeds inside are text (the line
        // feed dropped), text after the closing quote continues the cell.
        {"\"a,b\"\"c\",x\n\"l1\nl2\",y", 2, 2, {L"a,b\"c", L"x", L"l1l2", L"y"}},
        {"\"ab\"cd,e", 1, 2, {L"abcd", L"e"}},
        // A quote inside a field is dropped and starts nothing.
        {"a\"b,c", 1, 2, {L"ab", L"c"}},
        // Tabs, spaces and equals signs; cells are never trimmed.
        {"k=v\nq=r", 2, 2, {L"k", L"v", L"q", L"r"}},
        {"a\tb \nc\td ", 2, 2, {L"a", L"b ", L"c", L"d "}},
        {"a,b,", 1, 3, {L"a", L"b", L""}},
    };
    for (const Case& c : cases) {
        const Decoded d = decoded(c.text);
        EXPECT_EQ(d.rows, c.rows) << c.text;
        EXPECT_EQ(d.columns, c.columns) << c.text;
        EXPECT_EQ(d.cells, c.cells) << c.text;
    }
}

TEST(CSVDecoder, NumbersAreParsedOnceAndShared) {
    const auto table = decodeTable(" 1 , 2 ,3px,x,");
    const auto numbers = table->getNumbers();
    ASSERT_EQ(numbers->size(), 5u);
    EXPECT_EQ((*numbers)[0], 1);
    EXPECT_EQ((*numbers)[1], 2);
    EXPECT_EQ((*numbers)[2], 3);
    EXPECT_TRUE(std::isnan((*numbers)[3]));
    EXPECT_TRUE(std::isnan((*numbers)[4]));
    EXPECT_EQ(table->getNumbers(), numbers);

    // Concurrent first calls build one vector.
    const auto fresh = decodeTable("1,2,3");
    std::vector<std::shared_ptr<std::vector<double>>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = fresh->getNumbers(); });
    for (auto& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, seen[0]);
}

TEST(ParseNumber, RealNumbersThenLeadingDigitsThenNaN) {
    struct Case {
        const wchar_t* text;
        double value; // NaN: no number
    };
    const double nan = std::nan("");
    const double inf = INFINITY;
    const std::vector<Case> cases = {
        {L" 3.5 ", 3.5},
        {L"12abc", 12},
        {L"  7 m", 7},
        {L"-3x", nan},
        {L"1.5e3x", 1},
        {L"1.5e3", 1500},
        {L"abc", nan},
        {L"", nan},
        {L"   ", nan},
        {L".5", 0.5},
        {L"1.", 1},
        {L"+2E-2", 0.02},
        {L"\t\n-0.25\r\f\v", -0.25},
        {L"inf", inf},
        {L"-Infinity", -inf},
        {L"1e", 1},
        {L"0x10", 0},
        // Characters above U+00FF are never white space.
        {L"\u30003", nan},
        {L"\u00a0 4", nan},
    };
    for (const Case& c : cases) {
        const double got = resources::parseNumber(c.text);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(got)) << "text '" << std::string(c.text, c.text + std::wcslen(c.text)) << "'";
        else
            EXPECT_EQ(got, c.value) << "text '" << std::string(c.text, c.text + std::wcslen(c.text)) << "'";
    }
    EXPECT_EQ(resources::keepLeadingDigits(L"  12ab3"), L"  12");
    EXPECT_EQ(resources::keepLeadingDigits(L"-3"), L"");
}

} // namespace
