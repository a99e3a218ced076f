/*
 * Edits integer and bit vector properties and compares the whole contents with values written out
 * by hand. The integer cases sit in one table: a helper fills a fresh property, a lambda edits it
 * and one loop checks the outcome. Selections read a bit mask lowest bit first, counted from a
 * start element. The bit vector tests use sizes such as 65, 70 and 130, which cross the borders
 * between 64-bit words.
 */
#include "util/math/Vector.h"
#include "util/poly2d/property/PropertyDataBitVector.h"
#include "util/poly2d/property/PropertyDataVector.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace util::poly2d;
using Index = PropertyData::Index;
using Word = PropertyData::Word;
using Ints = PropertyDataVector<unsigned int>;
using List = std::vector<unsigned int>;

// Differs from the start values in this file, so an element filled with the default can be told
// from a copied one.
constexpr unsigned D = 99; // the default value of the properties below

std::unique_ptr<Ints> ints(const List& values) {
    auto p = std::make_unique<Ints>(D);
    p->values() = values;
    return p;
}

// Element i holds i, so an expected list shows which index a value came from.
List range(unsigned count) {
    List l;
    for (unsigned i = 0; i < count; ++i)
        l.push_back(i);
    return l;
}

TEST(PropertyData, EditCases) {
    struct Case {
        const char* name;
        List start;
        std::function<void(Ints&)> edit;
        List expected;
    };
    // Bit i stands for element first + i: with first 10, bits 1 and 3 pick elements 11 and 13. The
    // lambdas hold these masks by reference, which works because the table is used in the same
    // scope.
    const Word bits13 = 0b1010, bits02 = 0b0101, bits013 = 0b1011;
    const Case cases[] = {
        {"resize grows with the default", {1, 2, 3}, [](Ints& p) { p.resize(5); }, {1, 2, 3, D, D}},
        {"resize shrinks to the head", {1, 2, 3}, [](Ints& p) { p.resize(1); }, {1}},
        {"rotate left by one", {1, 2, 3, 4}, [](Ints& p) { p.rotate(0, 4, 1); }, {2, 3, 4, 1}},
        {"rotate at first", {1, 2, 3, 4}, [](Ints& p) { p.rotate(0, 4, 0); }, {1, 2, 3, 4}},
        {"rotate at last", {1, 2, 3, 4}, [](Ints& p) { p.rotate(0, 4, 4); }, {1, 2, 3, 4}},
        {"packed copy of bits 1 and 3", range(16), [&](Ints& p) { p.copySelected(10, &bits13, 4, 0, true); },
         [] {
             List l = range(16);
             // Packed results close the gaps: the two picked values land side by side from target
             // 0.
             l[0] = 11;
             l[1] = 13;
             return l;
         }()},
        {"scattered copy of bits 1 and 3", range(16), [&](Ints& p) { p.copySelected(10, &bits13, 4, 0, false); },
         [] {
             List l = range(16);
             // Scattered results keep their bit offsets, so targets 0 and 2 hold their old values.
             l[1] = 11;
             l[3] = 13;
             return l;
         }()},
        // The first run's target covers the last run's source: the runs go from the top down.
        {"scattered copy of bits 0, 1 and 3 two places up within the array",
         range(8),
         [&](Ints& p) { p.copySelected(0, &bits013, 4, 2, false); },
         {0, 1, 0, 1, 4, 3, 6, 7}},
        {"erase selected 2 and 4",
         range(10),
         [&](Ints& p) { p.eraseSelected(2, &bits02, 4); },
         {0, 1, 3, 5, 6, 7, 8, 9}},
        {"insert own range after the position",
         {1, 2, 3, 4, 5},
         [](Ints& p) { p.insertRange(p, 2, 4, 1); },
         {1, 3, 4, 2, 3, 4, 5}},
        {"insert own range at the position",
         {1, 2, 3, 4, 5},
         [](Ints& p) { p.insertRange(p, 1, 3, 1); },
         {1, 2, 3, 2, 3, 4, 5}},
        {"insert own selection straddling the position",
         {1, 2, 3, 4, 5},
         [&](Ints& p) { p.insertSelected(p, 0, &bits02, 4, 2); },
         {1, 2, 1, 3, 3, 4, 5}},
        {"insert own selection before the position",
         {1, 2, 3, 4, 5},
         [&](Ints& p) { p.insertSelected(p, 0, &bits13, 2, 5); },
         {1, 2, 3, 4, 5, 2}},
        {"insert own selection after the position",
         {1, 2, 3, 4, 5},
         [&](Ints& p) { p.insertSelected(p, 1, &bits13, 4, 0); },
         {3, 5, 1, 2, 3, 4, 5}},
        {"zero bits change nothing",
         {1, 2, 3},
         [](Ints& p) {
             // Two ways to select nothing: a mask without set bits over three elements, and a full
             // mask with a bit count of 0.
             const Word none = 0, all = ~Word(0);
             p.copySelected(0, &none, 3, 0, true);
             p.eraseSelected(0, &none, 3);
             p.setDefaultSelected(0, &all, 0);
             p.appendSelected(p, 0, &all, 0);
             p.insertSelected(p, 0, &none, 3, 1);
         },
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto p = ints(c.start);
        c.edit(*p);
        EXPECT_EQ(p->values(), c.expected) << c.name;
    }
}

TEST(PropertyData, CloneAndCreateEmptyKeepTheDefault) {
    for (const List& start : {List{}, List{1, 2, 3}}) {
        const auto source = ints(start);
        const auto copy = source->clone();
        const auto empty = source->createEmpty();
        EXPECT_EQ(dynamic_cast<Ints&>(*copy).values(), start);
        EXPECT_EQ(copy->capacity(), start.size()) << "a clone allocates exactly its elements";
        EXPECT_EQ(empty->size(), 0u);
        // Appending an element brings out the stored default, which a clone of an empty property
        // cannot show otherwise. It changes the size, so it comes after the size checks.
        for (PropertyData* p : {copy.get(), empty.get()}) {
            p->pushBackDefault();
            EXPECT_EQ(dynamic_cast<Ints&>(*p).values().back(), D);
        }
    }
}

TEST(PropertyDataBitVector, StorageGrowsToExactWords) {
    PropertyDataBitVector bits(true);
    for (int i = 0; i < 64; ++i)
        bits.pushBackDefault();
    EXPECT_EQ(bits.capacity(), 64u);
    bits.pushBackDefault();
    EXPECT_EQ(bits.capacity(), 128u) << "the 65th bit takes exactly one more word";
    bits.reserve(130);
    // 130 bits need three words of 64.
    EXPECT_EQ(bits.capacity(), 192u);
    bits.clear();
    EXPECT_EQ(bits.capacity(), 0u);
    EXPECT_EQ(bits.size(), 0u);
}

TEST(PropertyDataBitVector, RegrownBitsTakeTheDefault) {
    PropertyDataBitVector bits(false);
    bits.resize(70);
    for (Index i = 0; i < 70; ++i)
        bits.set(i, true);
    // Bits 10 to 69 were set before the cut. After growing again they must read false, both in the
    // word shared with the ten kept bits and in the second word.
    bits.resize(10);
    bits.resize(70);
    for (Index i = 0; i < 70; ++i)
        EXPECT_EQ(bits.get(i), i < 10) << i;
    bits.resize(10);
    bits.shrinkToFit();
    EXPECT_EQ(bits.capacity(), 64u);
}

TEST(PropertyDataBitVector, SubtractBitsClearsWordWise) {
    PropertyDataBitVector a(true), b(false);
    a.resize(130);
    b.resize(130);
    // The three bits lie in different words: the first of word 0, the first of word 1 and the last
    // used bit of word 2, which holds just two.
    b.set(0, true);
    b.set(64, true);
    b.set(129, true);
    a.subtractBits(b);
    for (Index i = 0; i < 130; ++i)
        EXPECT_EQ(a.get(i), i != 0 && i != 64 && i != 129) << i;
}

} // namespace
