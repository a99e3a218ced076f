/*
 * Checks the array builtins in namespace values: item access, literals, sequences, searches, and
 * shape and sum functions. Each test builds small arrays, calls the builtin directly and compares
 * the elements, the row count and, where sharing matters, the pointer itself. Out-of-range or NaN
 * input to item access has to give a default value, while bad literals and oversized results have
 * to throw, which failureOf turns into comparable text. Arrays are stored flat, row by row, so a
 * given row count also fixes the columns.
 */
#include "ValueTestUtils.h"

#include "builtins/values/ArrayOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace valuetest;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// Size limit for calls where the limit is not under test. The sequence tests also expect it as
// 100000 inside the message text, so a change here must be made there too.
constexpr std::uint64_t LIMIT = 100000;

// Only std::runtime_error is caught; any other exception escapes to the test framework and fails
// the test. The marker text returned after a normal call matches no expected message, so a missing
// throw shows up as a mismatch.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no failure>";
}

TEST(ArrayItem, FlatIndexRoundsHalvesToEvenAndGivesDefaults) {
    const auto a = floats({10, 20, 30});
    // Index 0.5 rounds to 0 and gives 10, and 2.5 rounds to 2 and gives 30; rounding halves
    // upwards would give 20 and 0. -0.4 still rounds to element 0, but -0.6 rounds to -1 and is
    // out of range.
    const struct {
        double index;
        double expected;
    } cases[] = {{1.5, 30}, {0.5, 10}, {2.5, 30}, {-0.4, 10}, {-0.6, 0}, {3, 0}, {NaN, 0}, {INF, 0}, {-INF, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(values::itemAt(*a, c.index), c.expected) << c.index;
}

TEST(ArrayItem, RowColumnChecksEachBoundAndDefaultsPerType) {
    // Six elements in 2 rows make 3 columns, so (1, 2) is flat position 5, while (0, 3) would land
    // on flat position 3, which holds 4.
    const auto a = floats({1, 2, 3, 4, 5, 6}, 2);
    EXPECT_EQ(values::itemAt(*a, 1, 2), 6);
    EXPECT_EQ(values::itemAt(*a, 0, 3), 0); // r * columns + col would still be inside
    EXPECT_EQ(values::itemAt(*a, 2, 0), 0);
    EXPECT_EQ(values::itemAt(*a, NaN, 0), 0);
    EXPECT_EQ(values::itemAt(*a, 0.5, 1.5), 3); // (0, 2)

    const auto s = strings({L"a", L"b"});
    // Compares pointers, not text: an index past the end must hand out the one shared empty
    // string.
    EXPECT_EQ(values::itemAt(*s, 5), values::emptyString()); // the shared empty string
    EXPECT_EQ(*values::itemAt(*s, 0, 1), L"b");
    EXPECT_EQ(values::itemAt(*bools({1}), -1), 0);
}

TEST(ArrayItem, ArrayFormsShapeAndShareEmptyResults) {
    const auto a = floats({10, 20, 30});
    // index list of shape 2 x 2
    const auto list = values::itemList(*a, *floats({0, 2, 7, 1}, 2));
    // The result takes its shape from the index list, not from the source array. Index 7 is past
    // the end and becomes 0 in its own place, so later elements do not move up.
    EXPECT_EQ(list->getRows(), 2u);
    EXPECT_EQ(elements(*list), (std::vector<double>{10, 30, 0, 20}));
    // Pointer comparison again: an empty index list returns the shared empty array instead of a
    // new one.
    EXPECT_EQ(values::itemList(*a, *RX::FloatArray::emptyArray()), RX::FloatArray::emptyArray());

    // a mask longer than the array; the mask's shape is ignored
    const auto positions = values::maskPositions(*bools({0, 1, 0, 1, 1}, 5));
    // The mask has 5 rows, yet the positions come back as one row of flat indices.
    EXPECT_EQ(positions->getRows(), 1u);
    EXPECT_EQ(elements(*positions), (std::vector<double>{1, 3, 4}));
    // The array has only 3 elements, so position 1 gives 20 and positions 3 and 4 fall back to 0.
    EXPECT_EQ(elements(*values::itemList(*a, *positions)), (std::vector<double>{20, 0, 0}));
    EXPECT_EQ(values::maskPositions(*bools({0, 0})), RX::FloatArray::emptyArray());
    EXPECT_EQ(values::itemList(*strings({L"x"}), *values::maskPositions(*bools({0}))), RX::StringArray::emptyArray());

    const auto m = floats({1, 2, 3, 4, 5, 6}, 2); // 1 2 3 / 4 5 6
    // Takes column 2 of rows 1 and 0, in the order listed: 6, then 3. The result is a column with
    // one row per listed row.
    const auto column = values::itemRows(*m, *floats({1, 0}), 2);
    EXPECT_EQ(column->getRows(), 2u);
    EXPECT_EQ(elements(*column), (std::vector<double>{6, 3}));
    // Takes row 1 at columns 2, 0 and 9. Column 9 does not exist and gives 0, so the result keeps
    // one column per listed column.
    const auto row = values::itemColumns(*m, 1, *floats({2, 0, 9}));
    EXPECT_EQ(row->getRows(), 1u);
    EXPECT_EQ(elements(*row), (std::vector<double>{6, 4, 0}));
    // Rows 1 and 0 crossed with columns 0 and 2 give 4 6 / 1 3. If either list is empty there is
    // nothing to cross, and the shared empty array comes back.
    const auto block = values::itemBlock(*m, *floats({1, 0}), *floats({0, 2}));
    EXPECT_EQ(block->getRows(), 2u);
    EXPECT_EQ(elements(*block), (std::vector<double>{4, 6, 1, 3}));
    EXPECT_EQ(values::itemBlock(*m, *floats({1}), *RX::FloatArray::emptyArray()), RX::FloatArray::emptyArray());
    EXPECT_EQ(values::itemRows(*m, *RX::FloatArray::emptyArray(), 0), RX::FloatArray::emptyArray());
}

TEST(ArrayLiteral, FlatFormSharesTheListAndChecksTheLimit) {
    auto list = std::make_shared<std::vector<double>>(std::vector<double>{1, 2, 3, 4});
    const auto a = values::createArray<double>(list, 2, LIMIT);
    // Equal addresses prove that the array keeps the caller's list and makes no copy.
    EXPECT_EQ(&a->getData(), list.get());
    EXPECT_EQ(a->getRows(), 2u);
    EXPECT_EQ(a->getColumns(), 2u);

    // An empty literal is a new array with 0 rows, also with a limit of 0.
    const auto empty = values::createArray<double>(std::make_shared<std::vector<double>>(), 3, 0);
    // Unlike the item functions, an empty literal must not be the shared empty array. The 3 rows
    // asked for are dropped as well, since there are no elements to fill them.
    EXPECT_NE(empty, RX::FloatArray::emptyArray());
    EXPECT_EQ(empty->getRows(), 0u);
    EXPECT_EQ(empty->getColumns(), 0u);

    // "maxArraySize" -5 admits only empty arrays
    EXPECT_EQ(failureOf([&] { values::createArray<double>(std::make_shared<std::vector<double>>(3, 1.0), 1, 0); }),
              "Array size 3 exceeds maximum size 0");
}

TEST(ArrayLiteral, StringListsGetTheSharedEmptyStringForAbsentEntries) {
    // With no null entry the list can be used as it is, so the address stays the same.
    auto complete = std::make_shared<std::vector<vm::StringRef>>(std::vector<vm::StringRef>{str(L"a"), str(L"b")});
    EXPECT_EQ(&values::createArray<vm::StringRef>(complete, 2, LIMIT)->getData(), complete.get());

    auto gaps = std::make_shared<std::vector<vm::StringRef>>(std::vector<vm::StringRef>{str(L"a"), nullptr});
    // Both row counts are tried because the replacement of null entries must not depend on the
    // shape.
    for (std::int32_t rows : {1, 2}) {
        const auto a = values::createArray<vm::StringRef>(gaps, rows, LIMIT);
        // A null entry forces a copy: filling the gap in place would change a list that its owner
        // still holds.
        EXPECT_NE(&a->getData(), gaps.get());
        EXPECT_EQ(a->getData()[1], values::emptyString());
        EXPECT_EQ((*gaps)[1], nullptr); // the rule code's list is untouched
    }
}

// A negative row count from the bytecode would become a huge unsigned count.
TEST(ArrayLiteral, NegativeRowCountEndsTheRun) {
    auto list = std::make_shared<std::vector<double>>(std::vector<double>{1, 2});
    EXPECT_EQ(failureOf([&] { values::createArray<double>(list, -1, LIMIT); }),
              "Array literal has a negative row count -1");
    // An empty list does not excuse a negative count, although an empty list with 3 rows is
    // accepted above.
    EXPECT_EQ(failureOf([&] { values::createArray<double>(std::make_shared<std::vector<double>>(), -3, LIMIT); }),
              "Array literal has a negative row count -3");
}

// Wraps values in the mutable shared list that the block form of createArray takes. A braced list
// gives the compiler nothing to deduce T from, so callers have to name the element type.
template <typename T> vm::PlainArrayRef<T> plain(std::vector<T> v) {
    return std::make_shared<std::vector<T>>(std::move(v));
}

TEST(ArrayLiteral, BlockFormFillsUncoveredCellsWithDefaults) {
    // [1, 2; 3] as compiled: three scalars, two row groups
    const auto a =
        values::createArray<double>(plain<double>({1, 2, 3}), nullptr, nullptr, plain<std::int32_t>({0, 2}), LIMIT);
    // Row starts 0 and 2 put items 0 and 1 in the first group and item 2 in the second. The wider
    // group sets 2 columns, so the result is 2 x 2 and its last cell is the default.
    EXPECT_EQ(a->getRows(), 2u);
    EXPECT_EQ(elements(*a), (std::vector<double>{1, 2, 3, 0}));

    const auto b = values::createArray<std::uint8_t>(plain<std::uint8_t>({1, 1, 1}), nullptr, nullptr,
                                                     plain<std::int32_t>({0, 2}), LIMIT);
    EXPECT_EQ(elements(*b), (std::vector<std::uint8_t>{1, 1, 1, 0}));
    const auto s = values::createArray<vm::StringRef>(plain<vm::StringRef>({str(L"x"), nullptr, str(L"z")}), nullptr,
                                                      nullptr, plain<std::int32_t>({0, 2}), LIMIT);
    EXPECT_EQ(texts(*s), (std::vector<std::wstring>{L"x", L"", L"z", L""}));
    // A cell that no item covers holds the shared empty string, not a null pointer that would
    // crash readers of the text.
    EXPECT_EQ(s->getData()[3], values::emptyString());

    // a 2 x 2 block next to a scalar: two rows high, the cell below the scalar default
    const auto block = floats({5, 6, 7, 8}, 2);
    // Flags 0 and 1 say that the first item is a block and the second a scalar. Without row starts
    // both stand side by side: 2 + 1 columns and 2 rows, read as 5 6 9 / 7 8 0.
    const auto c = values::createArray<double>(plain<double>({9}), plain<values::ArrayRef<double>>({block}),
                                               plain<std::uint8_t>({0, 1}), nullptr, LIMIT);
    EXPECT_EQ(c->getRows(), 2u);
    EXPECT_EQ(c->getColumns(), 3u);
    EXPECT_EQ(elements(*c), (std::vector<double>{5, 6, 9, 7, 8, 0}));

    // an empty rowStarts list, the size limit
    EXPECT_EQ(
        values::createArray<double>(plain<double>({1}), nullptr, nullptr, plain<std::int32_t>({}), LIMIT)->getRows(),
        0u);
    EXPECT_EQ(
        failureOf([&] {
            // The limit applies to the filled rectangle: three scalars in groups of 2 and 1 need 2
            // x 2 = 4 cells, one above the limit of 3.
            values::createArray<double>(plain<double>({1, 2, 3}), nullptr, nullptr, plain<std::int32_t>({0, 2}), 3);
        }),
        "Array size 4 exceeds maximum size 3");
}

TEST(ArrayLiteral, BlockFormRejectsListsThatDisagree) {
    const auto block = floats({5, 6});
    // Each case breaks one agreement between the lists and expects the message with its exact
    // counts, so one check cannot stand in for another.
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"flags short",
         [&] {
             values::createArray<double>(plain<double>({1}), plain<values::ArrayRef<double>>({block}),
                                         plain<std::uint8_t>({1}), nullptr, LIMIT);
         },
         "Array literal lists do not agree: 2 items but 1 scalar flags"},
        {"flag counts",
         [&] {
             // There are as many flags as items here, but they claim two scalars where one scalar
             // and one block were passed, so the flag count alone proves nothing.
             values::createArray<double>(plain<double>({1}), plain<values::ArrayRef<double>>({block}),
                                         plain<std::uint8_t>({1, 1}), nullptr, LIMIT);
         },
         "Array literal lists do not agree: 2 scalar items for 1 scalars and 0 block items for 1 blocks"},
        {"descending",
         [&] {
             // Group 1 would run from item 2 back to item 1, so the message names group 1 and its
             // start.
             values::createArray<double>(plain<double>({1, 2, 3}), nullptr, nullptr, plain<std::int32_t>({0, 2, 1}),
                                         LIMIT);
         },
         "Array literal lists do not agree: row start 2 of group 1 is not within 3 items in ascending order"},
        {"past the items",
         [&] {
             values::createArray<double>(plain<double>({1}), nullptr, nullptr, plain<std::int32_t>({0, 4}), LIMIT);
         },
         "Array literal lists do not agree: row start 4 of group 1 is not within 1 items in ascending order"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.call), c.message) << c.what;
}

// A block whose rows have no columns (0 x n of a bad count) must not loop over its rows.
TEST(ArrayLiteral, BlockWithoutColumnsAddsNothing) {
    // Three elements over 2^64 - 1 rows. A loop over those rows would in practice never end, so a
    // regression shows as a hanging test.
    const auto odd = std::make_shared<const RX::FloatArray>(std::make_shared<const std::vector<double>>(3, 1.0),
                                                            std::numeric_limits<std::uint64_t>::max());
    const auto a =
        values::createArray<double>(plain<double>({}), plain<values::ArrayRef<double>>({odd}), nullptr, nullptr, LIMIT);
    EXPECT_EQ(a->size(), 0u);
}

TEST(ArraySequence, ElementsSnapAndEmptyCases) {
    // From 5 by -2 the next value after 1 would be -1, past the end 0, so it is left out. A zero
    // step, a step away from the end and a NaN step give no elements.
    const struct {
        double start, step, end;
        std::vector<double> expected;
    } cases[] = {
        {0, 1, 5, {0, 1, 2, 3, 4, 5}},
        {5, -2, 0, {5, 3, 1}},
        {1, 1, 1, {1}},
        {3, 1, 3, {3}},
        {0, 0.3, 1, {0, 0.3, 0.6, 0.8999999999999999}},
        {0, 0, 5, {}},
        {5, 1, 0, {}},
        {0, NaN, 5, {}},
    };
    for (const auto& c : cases) {
        const auto a = values::createSequence(c.start, c.step, c.end, LIMIT);
        EXPECT_EQ(elements(*a), c.expected) << c.start << " " << c.step << " " << c.end;
        // Empty results must be the shared empty array; the others are a single row.
        if (c.expected.empty())
            EXPECT_EQ(a, RX::FloatArray::emptyArray());
        else
            EXPECT_EQ(a->getRows(), 1u);
    }
    const auto tenths = values::createSequence(0, 0.1, 1, LIMIT);
    ASSERT_EQ(tenths->size(), 11u);
    // Adding 0.1 ten times would end at 0.9999999999999999, so an exact 1.0 rules out a running
    // sum.
    EXPECT_EQ(tenths->getData().back(), 1.0);
    EXPECT_EQ(tenths->getData()[3], 3 * 0.1); // from i, not accumulated
}

// A count of exactly 2^64 or an infinite one must not reach the integer conversion; a NaN count
// (infinite bounds) gives the empty array.
TEST(ArraySequence, CountsBeyondTheIntegerRange) {
    // The end value is 2^64 even after the subtraction, because a double that large cannot hold
    // the difference of 1. The message carries no count, unlike the last check of this test, where
    // the count of 4 can be printed.
    EXPECT_EQ(failureOf([] { values::createSequence(0, 1, 18446744073709551616.0 - 1, LIMIT); }),
              "Array size exceeds maximum size 100000");
    EXPECT_EQ(failureOf([] { values::createSequence(0, 1, INF, LIMIT); }), "Array size exceeds maximum size 100000");
    EXPECT_EQ(values::createSequence(INF, 1, INF, LIMIT), RX::FloatArray::emptyArray());
    EXPECT_EQ(failureOf([] { values::createSequence(1, 1, 4, 3); }), "Array size 4 exceeds maximum size 3");
}

TEST(ArraySearch, IndexAndFindFirst) {
    const auto f = floats({1, NaN, 2.5, 2.5});
    EXPECT_EQ(values::indexOf(*f, 2.5, 0), 2);
    // NaN equals nothing, so even the NaN stored at index 1 is not found.
    EXPECT_EQ(values::indexOf(*f, NaN, 0), -1);
    // In doubles 2.5 - 2.4 is slightly more than 0.1, so the tolerance needs the small extra
    // amount to match.
    EXPECT_EQ(values::indexOf(*f, 2.4, 0.1 + 1e-12), 2);
    // With a negative or NaN tolerance nothing matches, not even the equal element at index 0.
    EXPECT_EQ(values::indexOf(*f, 1, -1), -1);
    EXPECT_EQ(values::indexOf(*f, 1, NaN), -1);
    EXPECT_EQ(values::indexOf(*RX::FloatArray::emptyArray(), 0, 0), -1);
    EXPECT_EQ(values::indexOf(*bools({1, 0, 1}, 3), false), 1);
    EXPECT_EQ(values::indexOf(*bools({1}), false), -1);
    // Neither a different case nor a longer string counts as a match, so "A" and "ab" are passed
    // over.
    EXPECT_EQ(values::indexOf(*strings({L"A", L"ab", L"a"}), L"a"), 2);
}

TEST(ArrayShape, SizeColumnsTransposeAndSum) {
    const auto m = floats({1, 2, 3, 4, 5, 6}, 2);
    EXPECT_EQ(values::sizeOf(*m), 6);
    EXPECT_EQ(values::columnsOf(*m), 3);
    EXPECT_EQ(values::rowsOf(*m), 2);
    const auto t = values::transpose(m);
    EXPECT_EQ(t->getRows(), 3u);
    EXPECT_EQ(elements(*t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    const auto row = floats({1, 2, 3, 4});
    // Transposing a single row changes only its row count; the elements keep their order.
    const auto column = values::transpose(row);
    EXPECT_EQ(column->getRows(), 4u);
    EXPECT_EQ(elements(*column), elements(*row));
    EXPECT_EQ(values::transpose(column)->getRows(), 1u);
    const auto single = strings({L"x"});
    // One element looks the same either way, so the very same array comes back.
    EXPECT_EQ(values::transpose(single), single);

    // The order of addition matters: from the left the sum is 0.6000000000000001, while 0.1 + (0.2
    // + 0.3) gives 0.6.
    EXPECT_EQ(values::sum(*floats({0.1, 0.2, 0.3})), (0.1 + 0.2) + 0.3);
    EXPECT_EQ(values::sum(*RX::FloatArray::emptyArray()), 0);
    EXPECT_EQ(values::sum(*bools({1, 0, 1, 1})), 3);
    EXPECT_EQ(*values::sum(*strings({L"ab", L"", L"c"})), L"abc");
    EXPECT_EQ(*values::sum(*RX::StringArray::emptyArray()), L"");
}

} // namespace
