/*
 * Runs SmallIndexList and InlineVector through random edits next to a std::vector that receives
 * the same edits, and compares the two after every step. The generator has a fixed seed, so the
 * round, step and op in a failure message lead back to the same edit on the next run. Entries are
 * compared for both kinds of list, but exact capacity only for SmallIndexList. A separate test
 * covers ordering, conversion to a vector and the bounds check of at().
 */
#include "util/mesh/SmallIndexList.h"

#include "util/InlineVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using util::SmallIndexList;
using Reference = std::vector<std::uint32_t>;

// A failed ASSERT leaves only this helper, not its caller, so editLikeAVector has to ask
// HasFailure itself.
template <typename List>
void expectSame(const List& list, const std::vector<typename List::value_type>& reference, const std::string& step) {
    ASSERT_EQ(list.size(), reference.size()) << step;
    EXPECT_TRUE(list == reference) << step;
    if constexpr (std::is_same_v<List, SmallIndexList>) {
        // The memory weights count reserved entries: the room must grow as a vector's does.
        EXPECT_EQ(list.capacity(), reference.capacity()) << step;
    } else {
        // Only a lower bound holds here: an empty list already offers its INLINE_CAPACITY, where a
        // vector may offer nothing.
        EXPECT_GE(list.capacity(), std::max(list.size(), List::INLINE_CAPACITY)) << step;
    }
}

// Random edits applied to a list and to a vector alike, crossing the entries held in place in both
// directions; after every edit both hold the same entries (and a corner list the same room).
template <typename List> void editLikeAVector() {
    using Value = typename List::value_type;
    using Reference = std::vector<Value>;
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        List list;
        Reference reference;
        for (int step = 0; step < 60; ++step) {
            const Value value = static_cast<Value>(random() % 1000);
            // Ranges from 0 to size() inclusive, so inserts can also append: with 3 entries it is
            // 0, 1, 2 or 3.
            const std::size_t at = reference.empty() ? 0 : random() % (reference.size() + 1);
            // Zero is among the counts, so inserts, resizes and assigns of nothing are tried as
            // well.
            const std::size_t n = random() % 7;
            const int op = static_cast<int>(random() % 14);
            switch (op) {
            case 0:
            case 1:
                list.push_back(value);
                reference.push_back(value);
                break;
            case 2:
                list.insert(list.begin() + at, value);
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), value);
                break;
            case 3:
                list.insert(list.begin() + at, n, value);
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), n, value);
                break;
            case 4: {
                // From the list itself, as corner edits insert a polygon's own run.
                const std::size_t from = reference.empty() ? 0 : random() % reference.size();
                // The end may equal from or size(), so the run can be empty or reach the last
                // entry: with 5 entries and from = 3, to is 3, 4 or 5.
                const std::size_t to = from + (reference.empty() ? 0 : random() % (reference.size() - from + 1));
                // A vector's range insert must not be given iterators into itself, so the
                // reference inserts from a copy. The list gets its own iterators and must still
                // read the old entries while it shifts or grows.
                const Reference run(reference.begin() + static_cast<std::ptrdiff_t>(from),
                                    reference.begin() + static_cast<std::ptrdiff_t>(to));
                list.insert(list.begin() + at, list.begin() + from, list.begin() + to);
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
                break;
            }
            case 5:
                if (!reference.empty()) {
                    const std::size_t k = random() % reference.size();
                    list.erase(list.begin() + k);
                    reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(k));
                }
                break;
            case 6:
                // Shrinks or grows depending on the draw: from 10 entries, at = 2 and n = 3 leave
                // 5, while at = 10 and n = 3 give 13, the new ones zero as in a vector.
                list.resize(n + at);
                reference.resize(n + at);
                break;
            case 7:
                list.resize(n, value);
                reference.resize(n, value);
                break;
            case 8:
                list.assign(n, value);
                reference.assign(n, value);
                break;
            case 9:
                // Requests stop at 18; one below the present capacity must change nothing.
                list.reserve(n * 3);
                reference.reserve(n * 3);
                break;
            case 10:
                // How much room a vector gives back is up to the standard library, and
                // SmallIndexList is held to the same result.
                list.shrink_to_fit();
                reference.shrink_to_fit();
                break;
            case 11: {
                List copy(list);
                Reference referenceCopy(reference);
                expectSame(copy, referenceCopy, "copy");
                // The target already has room of its own, so this checks the capacity left by copy
                // assignment, which need not be the copy's.
                list = copy;
                reference = referenceCopy;
                break;
            }
            case 12: {
                List moved(std::move(list));
                Reference referenceMoved(std::move(reference));
                // A vector is empty after being moved from by construction, so the list must be
                // too.
                expectSame(list, reference, "moved from");
                // The moved-from list must accept entries again, and the move assignment below
                // then has to replace a list that is not empty.
                list.push_back(value);
                reference.push_back(value);
                list = std::move(moved);
                reference = std::move(referenceMoved);
                break;
            }
            default: {
                // Only op 13 gets here. Five entries exceed the 2 and 4 that the InlineVector
                // tests ask for, so a short list is swapped with one that has outgrown its place.
                List other{value, value + 1, value + 2, value + 3, value + 4};
                Reference referenceOther{value, value + 1, value + 2, value + 3, value + 4};
                list.swap(other);
                reference.swap(referenceOther);
                expectSame(other, referenceOther, "swapped");
                break;
            }
            }
            expectSame(list, reference, "round " + std::to_string(round) + ", step " + std::to_string(step) +
                                            ", op " + std::to_string(op));
            // Stop at the first difference: later positions are drawn from the reference's size
            // and could lie outside a list that no longer matches it.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(SmallIndexList, EditsMatchAVectorInEntriesAndRoom) {
    editLikeAVector<SmallIndexList>();
}

// The operand stack's lists: their address beside the values, their room from what they hold in place.
TEST(InlineVector, OperandListsMatchAVectorInEntries) {
    editLikeAVector<util::InlineVector<double, 2>>();
    editLikeAVector<util::InlineVector<std::int32_t, 4>>();
}

TEST(SmallIndexList, ComparesAsAVector) {
    const SmallIndexList a{1, 2, 3}, b{1, 2, 3, 0, 9, 9}, c{1, 3};
    // A list that is a prefix of another orders before it.
    EXPECT_TRUE(a < b);
    // Index 1 decides, 2 against 3, although b is the longer list.
    EXPECT_TRUE(b < c);
    EXPECT_TRUE(a == (Reference{1, 2, 3}));
    EXPECT_FALSE(b == (Reference{1, 2, 3}));
    EXPECT_EQ(b.toVector(), (Reference{1, 2, 3, 0, 9, 9}));
    EXPECT_THROW((void)a.at(3), std::out_of_range);
}

} // namespace
