/*
 * Checks when UVIndexSets makes storage for its index lists, and that equality and copies depend
 * on the entries rather than on that storage. Reading or clearing an unwritten set must leave it
 * reading as empty, and editing set 0 holds a single list. Editing a higher set brings the held
 * count straight to COUNT.
 */
#include "util/mesh/UVIndexSets.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

using util::UVIndexSets;
using List = UVIndexSets::IndexList;

TEST(UVIndexSets, ReadsAndClearsMakeNoStorage) {
    UVIndexSets sets;
    EXPECT_TRUE(sets[7].empty());
    EXPECT_TRUE(sets.entries(7).empty());
    sets.clear(7);
    for (const List& list : sets.held())
        EXPECT_TRUE(list.empty());
    sets.edit(0) = {1, 2, 3};
    EXPECT_EQ(sets.heldCount(), 1u);
    EXPECT_EQ(sets.usedCount(), 1u);
    EXPECT_FALSE(sets.upperInUse());

    // Writing set 4 makes all COUNT lists held at once. usedCount counts up to the highest set
    // with entries, so it is 5 although sets 1 to 3 are empty.
    sets.edit(4).push_back(9);
    EXPECT_EQ(sets.heldCount(), UVIndexSets::COUNT);
    EXPECT_EQ(sets.usedCount(), 5u);
    EXPECT_EQ(sets[4], (List{9}));
    // entries() gives access to the stored list itself, so the write shows through operator[].
    sets.entries(4)[0] = 8;
    EXPECT_EQ(sets[4], (List{8}));
}

TEST(UVIndexSets, SetsWithoutStorageEqualEmptyLists) {
    UVIndexSets held;
    held.edit(0) = {1, 2, 3};
    held.edit(6) = {4};
    // The set was written and then emptied, while bare never touched it; the two must still
    // compare equal.
    held.clear(6);
    UVIndexSets bare;
    bare.edit(0) = {1, 2, 3};
    EXPECT_TRUE(held == bare);
    EXPECT_EQ(held.usedCount(), 1u);
    bare.edit(9) = {5};
    EXPECT_FALSE(held == bare);
    held.edit(9) = {5};
    EXPECT_TRUE(held == bare);
}

TEST(UVIndexSets, CopiesKeepExactlyTheSetsInUse) {
    struct Case {
        const char* what;
        std::size_t upperSet; // 0: none written
        bool emptiedAgain;
        std::size_t heldAfterCopy;
    } cases[] = {{"set 0 only", 0, false, 1},
                 {"a set above 0 emptied again", 3, true, 1},
                 {"the last set", UVIndexSets::COUNT - 1, false, UVIndexSets::COUNT}};
    for (const Case& c : cases) {
        UVIndexSets source;
        source.edit(0) = {0, 1, 2};
        if (c.upperSet != 0) {
            source.edit(c.upperSet) = {7, 8, 9};
            if (c.emptiedAgain)
                source.clear(c.upperSet);
        }
        // A copy is sized by the sets in use: with set 3 written and cleared again, it holds one
        // list, not COUNT.
        const UVIndexSets copy(source);
        EXPECT_TRUE(copy == source) << c.what;
        EXPECT_EQ(copy.heldCount(), c.heldAfterCopy) << c.what;

        // Assignment drops the sets the target had and the source lacks.
        UVIndexSets assigned;
        assigned.edit(5) = {4, 4};
        assigned = source;
        EXPECT_TRUE(assigned == source) << c.what;
        EXPECT_EQ(assigned.heldCount(), c.heldAfterCopy) << c.what;

        UVIndexSets moved(std::move(assigned));
        EXPECT_TRUE(moved == source) << c.what;
    }
    // A growing std::vector moves its elements only if their move constructor cannot throw;
    // otherwise it copies those that can be copied.
    static_assert(std::is_nothrow_move_constructible_v<UVIndexSets>);
    static_assert(std::is_nothrow_move_assignable_v<UVIndexSets>);
}

} // namespace
