/*
 * Checks value sets, which hold runs of values by shader key index along with one set flag per
 * element, and the handles that intern them in a table shared by the whole process. Equality and
 * hash cover shader, values and flags, so value sets of equal content end in one entry however
 * they were written. Copies share their maps until one of them writes, and a merge takes over
 * elements by their flags. Table sizes are compared with a count taken at the start of a test,
 * because entries made elsewhere may still be there.
 */
#include "util/materials/Material.h"
#include "util/materials/MaterialContainer.h"
#include "util/materials/SimpleTexture.h"

#include <boost/container_hash/hash.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using util::MaterialContainerFlyweight;
using util::Shader;
using Container = util::detail::MaterialContainer;

// A shader with a float key of three elements (0), a scalar float (1), a string (2) and a
// texture key of two elements (3).
Shader testShader() {
    // The tests address keys by bare index, which is the order of adding here. Moving a key would
    // shift those numbers, and a fifth key would make index 4 valid, which one test needs to be
    // unknown.
    Shader s(util::detail::ShaderContainer(L"ValueSetShader"));
    s.addKey(L"color", util::SKT_FLOAT, 3);
    s.addKey(L"scalar", util::SKT_FLOAT, 1);
    s.addKey(L"label", util::SKT_STRING, 1);
    s.addKey(L"maps", util::SKT_TEXTURE, 2);
    return s;
}

// Copies the flags of a key's run, one per element. The lookup returns null for a key without a
// run, and the result is then empty.
std::vector<std::uint8_t> flagsOf(const Container& c, std::uint64_t key) {
    std::uint64_t n = 0;
    const std::uint8_t* run = c.getSetFlags().lookup(key, &n);
    return run ? std::vector<std::uint8_t>(run, run + n) : std::vector<std::uint8_t>();
}

// Does the same for the float run, so a missing key and an empty run look alike to the caller.
std::vector<double> floatsOf(const Container& c, std::uint64_t key) {
    std::uint64_t n = 0;
    const double* run = c.getFloats().lookup(key, &n);
    return run ? std::vector<double>(run, run + n) : std::vector<double>();
}

TEST(ValueSet, EmptyValueSetHashDependsOnlyOnShader) {
    const Container c(testShader());
    EXPECT_EQ(c.getFloats().lookup(0), nullptr);
    EXPECT_EQ(c.getStrings().lookup(2), nullptr);
    std::size_t expected = 0;
    boost::hash_combine(expected, c.getShader().definition().getHash());
    // Without values, eight zeros follow the shader's hash: seven from this loop and one after it.
    // Combining a zero still changes the seed, so their number and place count.
    for (int i = 0; i < 7; ++i)
        boost::hash_combine(expected, std::size_t(0));
    boost::hash_combine(expected, std::size_t(0));
    EXPECT_EQ(c.getHash(), expected);
}

TEST(ValueSet, WritesInOtherOrdersInternToOneEntry) {
    const double color[] = {0.25, 0.5, 0.75};
    const std::wstring label = L"x";
    Container a(testShader()), b(testShader());
    a.setValues(0, color, 3, 1);
    a.setString(2, label);
    b.setString(2, label);
    b.setValues(0, color, 3, 1);
    // Offsets differ in the value vectors, the content does not.
    EXPECT_EQ(a.getHash(), b.getHash());
    EXPECT_TRUE(a == b);
    const std::size_t before = util::materialContainerTableSize();
    // Two handles made from separately written containers add one entry to the table, not two.
    MaterialContainerFlyweight fa(a), fb(b);
    EXPECT_EQ(&fa.get(), &fb.get());
    EXPECT_EQ(util::materialContainerTableSize(), before + 1);
}

TEST(ValueSet, SignedZerosAreEqualAndNaNEqualsNothing) {
    const double plus = 0.0, minus = -0.0, nan = std::numeric_limits<double>::quiet_NaN();
    Container a(testShader()), b(testShader()), c(testShader()), d(testShader());
    a.setValues(1, &plus, 1, 1);
    b.setValues(1, &minus, 1, 1);
    // 0.0 and -0.0 compare equal but differ in their bits. Equal value sets must have equal
    // hashes, or interning could miss the entry that is already there.
    EXPECT_EQ(a.getFloats().getHash(), b.getFloats().getHash());
    EXPECT_TRUE(a == b);
    c.setValues(1, &nan, 1, 1);
    d.setValues(1, &nan, 1, 1);
    // A value set equals itself even with a NaN in it, though comparing the element with itself
    // would say no. Another object holding a NaN stays different.
    EXPECT_TRUE(c == c);
    EXPECT_FALSE(c == d);
    EXPECT_FALSE(c.getFloats() == d.getFloats());
    // Ordering stays strict: the two NaN value sets order consistently.
    EXPECT_FALSE(c < c);
    EXPECT_FALSE((c < d) && (d < c));
}

TEST(ValueSet, RewritingAnEqualValueAsSetChangesTheValueSet) {
    const double values[] = {1.0, 2.0, 3.0};
    Container copied(testShader());
    // The last argument is the flag given to each element: 0 stores the values without marking
    // them as set.
    copied.setValues(0, values, 3, 0);
    Container written = copied;
    const double two = 2.0;
    // Element 1 holds 2.0 already, so the write changes nothing but its flag: {0, 0, 0} becomes
    // {0, 1, 0}, which is enough to make the two value sets unequal.
    written.setItem(0, 1, two);
    EXPECT_EQ(floatsOf(written, 0), floatsOf(copied, 0));
    EXPECT_FALSE(written == copied);
    EXPECT_EQ(flagsOf(written, 0), (std::vector<std::uint8_t>{0, 1, 0}));
}

TEST(ValueSet, TexturesCompareByObject) {
    // Each call makes a new array, so the two textures agree in name, size and pixels but share no
    // object.
    auto pixels = [] { return new std::uint8_t[3]{1, 2, 3}; };
    auto t1 = std::make_shared<const util::SimpleTexture>(L"t", 1, 1, 3, pixels());
    auto t2 = std::make_shared<const util::SimpleTexture>(L"t", 1, 1, 3, pixels());
    Container a(testShader()), b(testShader());
    a.setItem(3, 0, Container::TexturePtr(t1));
    b.setItem(3, 0, Container::TexturePtr(t2));
    EXPECT_FALSE(a == b);
}

TEST(ValueSet, ItemWritesMakeTheWholeRunAndFlagOneElement) {
    Container c(testShader());
    try {
        c.setItem(4, 0, 1.0); // the shader has keys 0 to 3
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid shader key index");
    }
    // The refused write must not leave a run behind for the unknown key.
    EXPECT_EQ(c.getFloats().lookup(4), nullptr);
    // Writing element 2 first creates the run in the full length of the key, three elements. The
    // others are filled with 0.0 and keep flag 0, so a filled zero can be told from a written one.
    c.setItem(0, 2, 0.5);
    EXPECT_EQ(floatsOf(c, 0), (std::vector<double>{0.0, 0.0, 0.5}));
    EXPECT_EQ(flagsOf(c, 0), (std::vector<std::uint8_t>{0, 0, 1}));
    // An element beyond the run is refused, not written past it.
    EXPECT_THROW(c.setItem(0, 3, 1.0), std::invalid_argument);
    EXPECT_EQ(floatsOf(c, 0).size(), 3u);
}

TEST(ValueSet, WritersCopyTheMapsTheyChange) {
    const double values[] = {1.0, 2.0, 3.0};
    Container base(testShader());
    base.setValues(0, values, 3, 1);
    base.setString(2, L"base");
    MaterialContainerFlyweight interned(base);
    // The copy starts out sharing its maps with the interned entry. A write must give the copy
    // maps of its own first, since other handles may stand on that entry.
    Container copy = interned.get();
    copy.setItem(0, 0, 9.0);
    EXPECT_EQ(floatsOf(interned.get(), 0), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(flagsOf(interned.get(), 0), (std::vector<std::uint8_t>{1, 1, 1}));
    // The untouched string map is still shared.
    EXPECT_EQ(&copy.getStrings(), &interned.get().getStrings());
    // Writing an item also sets its flag, so the flag map is separated along with the float map.
    EXPECT_NE(&copy.getSetFlags(), &interned.get().getSetFlags());
}

TEST(ValueSet, MergeTakesFlaggedValuesAndWalksTheShorterRun) {
    const double own3[] = {1.0, 2.0, 3.0};
    const double other3[] = {7.0, 8.0, 9.0};

    // Other has no values: nothing changes, the hash included.
    Container own(testShader());
    own.setValues(0, own3, 3, 1);
    const std::size_t hashBefore = own.getHash();
    own.applyValues(Container(testShader()));
    EXPECT_EQ(own.getHash(), hashBefore);

    // Other's flags for the key are all 0: own values stay.
    Container unflagged(testShader());
    unflagged.setValues(0, other3, 3, 0);
    Container kept = own;
    kept.applyValues(unflagged);
    EXPECT_EQ(floatsOf(kept, 0), (std::vector<double>{1.0, 2.0, 3.0}));

    // ... but a key own lacks is copied whole with other's flags.
    Container fresh(testShader());
    fresh.applyValues(unflagged);
    EXPECT_EQ(floatsOf(fresh, 0), (std::vector<double>{7.0, 8.0, 9.0}));
    EXPECT_EQ(flagsOf(fresh, 0), (std::vector<std::uint8_t>{0, 0, 0}));

    // Flagged elements overwrite and become flagged.
    Container partly(testShader());
    // This makes the run {0, 8, 0} with flags {0, 1, 0}; the two filled zeros are unflagged and
    // must not overwrite own values in the merge.
    partly.setItem(0, 1, 8.0);
    // The flags of `own` go back to 0, so a 1 in the merged flags can only come from the other
    // value set.
    own.setValues(0, own3, 3, 0);
    Container merged = own;
    merged.applyValues(partly);
    EXPECT_EQ(floatsOf(merged, 0), (std::vector<double>{1.0, 8.0, 3.0}));
    EXPECT_EQ(flagsOf(merged, 0), (std::vector<std::uint8_t>{0, 1, 0}));

    // A one-element run merged into three elements touches element 0 only.
    Container shortRun(util::Shader(util::detail::ShaderContainer(L"Short")));
    const double five = 5.0;
    // The shader "Short" has no keys, yet setValues takes index 0 and the given length. The merge
    // then matches runs by key index, not by key name, and stops after the one element that the
    // other run has.
    shortRun.setValues(0, &five, 1, 1);
    Container walked = own;
    walked.applyValues(shortRun);
    EXPECT_EQ(floatsOf(walked, 0), (std::vector<double>{5.0, 2.0, 3.0}));
}

TEST(ValueSet, ShaderSetIsTakenOverByAMerge) {
    Container named(testShader());
    Shader renamed = testShader();
    renamed.setName(L"Renamed");
    named.setShader(renamed);
    Container target(testShader());
    // The target was built with its shader, which does not count as set; the merge brings over
    // both the renamed shader and the mark that it was set.
    target.applyValues(named);
    EXPECT_EQ(target.getShader().getName(), L"Renamed");
    EXPECT_EQ(target.isShaderSet(), 1);
}

// An assigned handle counts the entry it takes and releases the one it leaves; given the entry it
// holds already it changes no count. Each value set goes with its last handle, not before.
TEST(ValueSet, AssignedHandlesKeepTheirValueSetsUntilTheLastGoes) {
    const double first[] = {0.75, 0.5, 0.25};
    const double second[] = {0.25, 0.5, 0.75};
    Container firstValues(testShader()), secondValues(testShader());
    firstValues.setValues(0, first, 3, 1);
    secondValues.setValues(0, second, 3, 1);
    const std::size_t before = util::materialContainerTableSize();
    {
        MaterialContainerFlyweight a(firstValues);
        MaterialContainerFlyweight b(secondValues);
        const void* firstEntry = &a.get();
        {
            MaterialContainerFlyweight c(firstValues);
            EXPECT_EQ(&c.get(), firstEntry);
            // `same` refers to `a` itself, so `a = same` is a self-assignment; releasing the entry
            // before counting it again could drop it while it is in use.
            const MaterialContainerFlyweight& same = a;
            a = c;
            a = same;
            // This moves `c` from the first entry to the second. At the end of the block `c`
            // releases the second, so each entry is left with one handle and the table with two
            // more entries than before.
            c = b;
            EXPECT_EQ(&c.get(), &b.get());
        }
        EXPECT_EQ(util::materialContainerTableSize(), before + 2);
        EXPECT_EQ(&a.get(), firstEntry);
        EXPECT_EQ(floatsOf(a.get(), 0), std::vector<double>(first, first + 3));
        // The last handle on the first entry leaves it, so that entry goes at once, and both
        // handles now stand on the second.
        a = b;
        EXPECT_EQ(util::materialContainerTableSize(), before + 1);
        EXPECT_EQ(&a.get(), &b.get());
    }
    EXPECT_EQ(util::materialContainerTableSize(), before);
}

// A kept value set stays interned when every handle on it is gone, and handles made afterwards
// (copied on other threads too) find the same entry; a value set not kept goes with its last
// handle.
TEST(ValueSet, KeptValueSetOutlivesItsHandles) {
    const double kept[] = {0.5, 0.25, 0.125};
    const double dropped[] = {0.125, 0.25, 0.5};
    Container keptValues(testShader()), droppedValues(testShader());
    keptValues.setValues(0, kept, 3, 1);
    droppedValues.setValues(0, dropped, 3, 1);
    const std::size_t before = util::materialContainerTableSize();
    // The plain address outlives the handle, and it can be compared later because the kept entry
    // stays in its place.
    const void* entry = nullptr;
    {
        MaterialContainerFlyweight handle(keptValues);
        entry = &handle.get();
        util::keepForever(handle);
        EXPECT_TRUE(handle.get().isLifelong());
        MaterialContainerFlyweight other(droppedValues);
        EXPECT_FALSE(other.get().isLifelong());
        EXPECT_EQ(util::materialContainerTableSize(), before + 2);
    }
    // Both handles are gone: the dropped entry went with its handle, and the kept one remains for
    // the rest of the process.
    EXPECT_EQ(util::materialContainerTableSize(), before + 1);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread finds the entry by its values and then makes and destroys 1000 copies,
            // so four threads change the handle count of one entry at the same time. The lambda
            // captures locals by reference, so the threads must be joined before the test returns.
            MaterialContainerFlyweight found(keptValues);
            for (int i = 0; i < 1000; ++i) {
                MaterialContainerFlyweight copy = found;
                EXPECT_EQ(&copy.get(), entry);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // After 4000 copies on four threads the table has neither gained a duplicate nor lost the kept
    // entry.
    EXPECT_EQ(util::materialContainerTableSize(), before + 1);
    EXPECT_EQ(&MaterialContainerFlyweight(keptValues).get(), entry);
}

} // namespace
