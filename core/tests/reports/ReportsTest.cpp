/*
 * Checks how report lists are appended and how the accumulators merge what several add calls bring
 * to one map entry. The tests build Reports objects from shared key objects, pass them through add
 * and then finalize, and read the map only after that. Lists are compared as text, so a wrong
 * order or a surplus entry fails as well as a wrong value. Text hides which key object a pair
 * holds, so identity is checked apart, by comparing addresses.
 */
#include "moxx/Reports.h"
#include "moxx/ReportsAccumulator.h"
#include "testsupport/TestShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using moxx::Reports;
using testsupport::reportKey;

// A list as text: key=value pairs separated by blanks, to compare whole lists at once.
std::wstring text(const Reports::FloatReports& list) {
    std::wstring out;
    for (const auto& [key, value] : list) {
        std::wstring number = std::to_wstring(value);
        // std::to_wstring writes six decimals: 2.5 arrives as 2.500000 and is cut to 2.5, while
        // 1.0 is cut to "1." and loses its point below. The point stops the cut, so 10.0 still
        // ends as 10.
        number.erase(number.find_last_not_of(L'0') + 1);
        if (!number.empty() && number.back() == L'.')
            number.pop_back();
        // The blank goes before each pair but the first, since out is empty only then. The key is
        // dereferenced, so two key objects with equal text look the same here.
        out += (out.empty() ? L"" : L" ") + *key + L"=" + number;
    }
    return out;
}

std::wstring text(const Reports::BoolReports& list) {
    std::wstring out;
    for (const auto& [key, value] : list)
        out += (out.empty() ? L"" : L" ") + *key + L"=" + (value ? L"true" : L"false");
    return out;
}

// Keys and values are pointers that are dereferenced unchecked, so a list with a null string must
// not be passed in.
std::wstring text(const Reports::StringReports& list) {
    std::wstring out;
    for (const auto& [key, value] : list)
        out += (out.empty() ? L"" : L" ") + *key + L"=" + *value;
    return out;
}

// Fills the float list only; tests add bools and strings to the result themselves. The key
// pointers are copied, not the key texts, so passing the same key twice gives two pairs that share
// one key object.
std::shared_ptr<Reports> floats(std::initializer_list<std::pair<Reports::Key, double>> pairs) {
    auto reports = std::make_shared<Reports>();
    reports->floats.assign(pairs.begin(), pairs.end());
    return reports;
}

// Runs one add and one finalize for entry 7, which suits tests where a single Reports object
// already holds the repeated keys.
std::shared_ptr<Reports> finalized(const std::shared_ptr<moxx::ReportsAccumulator>& accumulator,
                                   const std::shared_ptr<Reports>& reports) {
    moxx::ReportsMap map;
    accumulator->add(map, 7, reports);
    accumulator->finalize(map);
    EXPECT_EQ(map.size(), 1u);
    return map[7];
}

TEST(Reports, AppendKeepsOrderSharesObjectsAndDoublesWhenAppendedToItself) {
    const auto height = reportKey(L"height");
    auto reports = floats({{height, 1.0}});
    reports->bools.emplace_back(reportKey(L"b"), true);
    reports->strings.emplace_back(reportKey(L"s"), std::make_shared<const std::wstring>(L"x"));

    // Neither a null pointer nor an empty Reports may change the list; height=1 must still stand
    // alone after both calls.
    reports->append(nullptr);
    reports->append(std::make_shared<Reports>());
    EXPECT_EQ(text(reports->floats), L"height=1");

    reports->append(floats({{height, 2.0}}));
    EXPECT_EQ(text(reports->floats), L"height=1 height=2");

    // Here source and target are the same lists, so a loop that ran to the live end would chase
    // its own additions. Two floats must become exactly four, in the old order twice over.
    reports->append(reports);
    EXPECT_EQ(text(reports->floats), L"height=1 height=2 height=1 height=2");
    EXPECT_EQ(text(reports->bools), L"b=true b=true");
    EXPECT_EQ(text(reports->strings), L"s=x s=x");

    // The copy has lists of its own but must share the key and string objects, hence the
    // comparison of addresses instead of texts.
    const Reports copy(*reports);
    // The loop below indexes both lists with the same i, so a difference in size has to end the
    // test here.
    ASSERT_EQ(copy.floats.size(), reports->floats.size());
    for (std::size_t i = 0; i < copy.floats.size(); ++i)
        EXPECT_EQ(copy.floats[i].first.get(), reports->floats[i].first.get());
    EXPECT_EQ(copy.strings[0].second.get(), reports->strings[0].second.get());
}

TEST(ReportsAccumulator, AppendingMergesPerKeyWithoutTouchingTheInput) {
    const auto a = reportKey(L"a");
    auto accumulator = moxx::AppendingReportsAccumulator::create();
    moxx::ReportsMap map;
    auto first = floats({{a, 1.0}});
    accumulator->add(map, 7, first);
    accumulator->add(map, 7, floats({{a, 2.0}}));
    // A null report must not create an entry: key 8 stays out of the map and its size is 1 below.
    accumulator->add(map, 8, nullptr);
    accumulator->finalize(map);

    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(text(map[7]->floats), L"a=1 a=2");
    // The entry must be an object other than the first input. Were it the same one, the second add
    // would have written a=2 into the caller's list, which the last check rules out.
    EXPECT_NE(map[7].get(), first.get());
    EXPECT_EQ(text(first->floats), L"a=1");
}

TEST(ReportsAccumulator, WriteFirstTellsKeysApartByObjectAndTypeAndEntry) {
    const auto a = reportKey(L"a");
    auto accumulator = moxx::WriteFirstReportsAccumulator::create();
    moxx::ReportsMap map;

    // One input already repeats a key: 1 is written first, so 3 is dropped within the same add,
    // and 2 is dropped in the next one.
    auto both = floats({{a, 1.0}, {a, 3.0}});
    both->bools.emplace_back(a, true);
    accumulator->add(map, 7, both);
    accumulator->add(map, 7, floats({{a, 2.0}}));
    // Equal text but a different key object, so 4 counts as a new key and is kept. That is why the
    // result reads a=1 a=4.
    accumulator->add(map, 7, floats({{reportKey(L"a"), 4.0}}));
    accumulator->add(map, 8, floats({{a, 5.0}}));
    accumulator->add(map, 9, nullptr);
    accumulator->finalize(map);

    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(text(map[7]->floats), L"a=1 a=4");
    // The bool under a survives although a float with the same key object came before it, because
    // the types are kept apart.
    EXPECT_EQ(text(map[7]->bools), L"a=true");
    EXPECT_EQ(text(map[8]->floats), L"a=5");
}

TEST(ReportsAccumulator, FinalizeOfAnEmptyMapLeavesItEmpty) {
    // The braced list compiles only if the create functions all return the same type, so the loop
    // works through one common accumulator pointer.
    for (auto accumulator :
         {moxx::AppendingReportsAccumulator::create(), moxx::SumReportsAccumulator::create(),
          moxx::SummarizingReportsAccumulator::create(), moxx::WriteFirstReportsAccumulator::create()}) {
        moxx::ReportsMap map;
        accumulator->finalize(map);
        EXPECT_TRUE(map.empty());
    }
}

TEST(ReportSummaries, SumAddsFloatsOrsBoolsAndKeepsTheFirstString) {
    const auto h = reportKey(L"h"), w = reportKey(L"w"), f = reportKey(L"f"), t = reportKey(L"t"), s = reportKey(L"s");
    auto reports = floats({{h, 2.0}, {h, 3.0}, {w, 1.0}});
    // Two false values stay false, while false followed by true gives true, so the result cannot
    // simply be the first value.
    reports->bools = {{f, false}, {f, false}, {t, false}, {t, true}};
    reports->strings = {{s, std::make_shared<const std::wstring>(L"first")},
                        {s, std::make_shared<const std::wstring>(L"second")}};

    const auto sum = finalized(moxx::SumReportsAccumulator::create(), reports);
    // 2 + 3 gives h=5; w occurs once and passes through unchanged.
    EXPECT_EQ(text(sum->floats), L"h=5 w=1");
    EXPECT_EQ(text(sum->bools), L"f=false t=true");
    EXPECT_EQ(text(sum->strings), L"s=first");
    // Summary pairs get key objects of their own.
    EXPECT_NE(sum->floats[0].first.get(), h.get());
}

TEST(ReportSummaries, SummarizingWritesCountsThenSumsAveragesThenMinimaMaxima) {
    const auto h = reportKey(L"h");
    // Two values give the count 2, the sum 5 and the average 5 / 2 = 2.5.
    const auto only = finalized(moxx::SummarizingReportsAccumulator::create(), floats({{h, 2.0}, {h, 3.0}}));
    EXPECT_EQ(text(only->floats), L"h_n=2 h_sum=5 h_avg=2.5 h_min=2 h_max=3");
    // Counts are written as floats, so an input of floats alone leaves the other two lists empty.
    EXPECT_TRUE(only->bools.empty());
    EXPECT_TRUE(only->strings.empty());

    // A key text is handled by the first list (floats, bools, strings) that holds it; its values
    // in later lists count in "_n" only.
    const auto a = reportKey(L"a"), b = reportKey(L"b"), c = reportKey(L"c");
    auto mixed = floats({{a, 1.0}});
    mixed->bools = {{a, true}, {b, false}};
    mixed->strings = {{c, std::make_shared<const std::wstring>(L"x")}, {c, std::make_shared<const std::wstring>(L"y")}};
    const auto summary = finalized(moxx::SummarizingReportsAccumulator::create(), mixed);
    // The count of a is 2, one float and one bool, but its average is 1 / 1 = 1: the bool does not
    // enter the division. The counts of b and c also land in the float list.
    EXPECT_EQ(text(summary->floats), L"a_n=2 b_n=1 c_n=2 a_sum=1 a_avg=1 a_min=1 a_max=1");
    EXPECT_EQ(text(summary->bools), L"b_sum=false b_avg=false b_min=false b_max=false");
    // For strings, sum and average both give the first value, x, while minimum and maximum compare
    // the texts.
    EXPECT_EQ(text(summary->strings), L"c_sum=x c_avg=x c_min=x c_max=y");
}

TEST(ReportSummaries, BoolAveragesStringExtremesNaNAndKeyOrder) {
    const auto k = reportKey(L"k");
    struct BoolCase {
        std::vector<bool> values;
        const wchar_t* expected;
    };
    // The average of bools is a vote: one true of two still gives true, one of three gives false.
    const BoolCase boolCases[] = {
        {{true, false}, L"k_sum=true k_avg=true k_min=false k_max=true"},
        {{true, false, false}, L"k_sum=true k_avg=false k_min=false k_max=true"},
        {{false, false}, L"k_sum=false k_avg=false k_min=false k_max=false"},
    };
    for (const BoolCase& c : boolCases) {
        auto reports = std::make_shared<Reports>();
        for (bool v : c.values)
            reports->bools.emplace_back(k, v);
        EXPECT_EQ(text(finalized(moxx::SummarizingReportsAccumulator::create(), reports)->bools), c.expected);
    }

    struct StringCase {
        std::vector<std::wstring> values;
        const wchar_t* expected;
    };
    // The order of the values matters for the minimum. An empty string after "b" becomes the
    // minimum, but a leading empty string gives way to "b".
    const StringCase stringCases[] = {
        {{L"b", L""}, L"k_sum=b k_avg=b k_min= k_max=b"},
        {{L"", L"b"}, L"k_sum= k_avg= k_min=b k_max=b"},
    };
    for (const StringCase& c : stringCases) {
        auto reports = std::make_shared<Reports>();
        for (const auto& v : c.values)
            reports->strings.emplace_back(k, std::make_shared<const std::wstring>(v));
        EXPECT_EQ(text(finalized(moxx::SummarizingReportsAccumulator::create(), reports)->strings), c.expected);
    }

    // Comparisons with NaN are false, so no value replaces the starting minimum and maximum, which
    // are the largest and the lowest finite double. Sum and average do become NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto nans = finalized(moxx::SummarizingReportsAccumulator::create(), floats({{k, nan}, {k, nan}}));
    // The indexes below follow the order count, sum, average, minimum, maximum, and need all five
    // entries.
    ASSERT_EQ(nans->floats.size(), 5u);
    EXPECT_TRUE(std::isnan(nans->floats[1].second));
    EXPECT_TRUE(std::isnan(nans->floats[2].second));
    EXPECT_EQ(nans->floats[3].second, 1.7976931348623157e308);
    EXPECT_EQ(nans->floats[4].second, -1.7976931348623157e308);

    const auto ordered =
        finalized(moxx::SumReportsAccumulator::create(), floats({{reportKey(L"a"), 1.0}, {reportKey(L"B"), 2.0}}));
    // Keys are sorted by code unit, not by input order or alphabet: "B" comes before "a".
    EXPECT_EQ(text(ordered->floats), L"B=2 a=1");
}

TEST(ReportSummaries, AFinalizeThatRunsOnSeveralEntriesKeepsTheirKeys) {
    auto accumulator = moxx::SumReportsAccumulator::create();
    moxx::ReportsMap map;
    const auto h = reportKey(L"h");
    // Both entries use the same key object h, so a sum carried over from one entry to the next
    // would show: entry 2 must give 2 + 3 = 5, not 6.
    accumulator->add(map, 1, floats({{h, 1.0}}));
    accumulator->add(map, 2, floats({{h, 2.0}}));
    accumulator->add(map, 2, floats({{h, 3.0}}));
    accumulator->finalize(map);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(text(map[1]->floats), L"h=1");
    EXPECT_EQ(text(map[2]->floats), L"h=5");
}

} // namespace
