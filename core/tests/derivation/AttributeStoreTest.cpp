/*
 * Checks a store that keeps attribute values centrally while each shape holds a small immutable
 * index set. A write adds a value and returns a new set, so callers must keep the returned pointer
 * to see it. Reads start from a set, find the attribute's slot and follow the index there to the
 * value. The tests cover key translation by version, the independence of older sets, slot
 * numbering across shapes, and use from several threads.
 */
#include "values/AttributeStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using SetPtr = AttributeStore::AttrIndexSetPtr;

SetPtr emptySet() {
    return std::make_shared<const AttributeStore::AttrIndexSet>();
}

std::shared_ptr<const std::wstring> text(const wchar_t* s) {
    return std::make_shared<const std::wstring>(s);
}

TEST(AttributeStore, KeyLookupWithLegacyTranslations) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::wstring, double>> stored;
        std::wstring asked;
        util::Version version;
        double expected; // NaN: not found
    };
    const double none = std::nan("");
    // Versions compare by number and not as text or decimals: 0.16 counts as older than 1.2, so it
    // still gets the legacy lookup after the last dot.
    const util::Version v11{1, 1}, v12{1, 2}, v016{0, 16}, v20{2, 0};
    const Case cases[] = {
        {"direct", {{L"Style$height", 1}}, L"Style$height", v12, 1},
        {"other prefix, no plain name", {{L"Style$height", 1}}, L"Other$height", v12, none},
        {"other prefix through the plain name", {{L"Style$height", 1}, {L"height", 2}}, L"Other$height", v12, 2},
        {"1.1: after the first $", {{L"imp.height", 3}, {L"height", 2}}, L"Style$imp.height", v11, 3},
        {"1.1: after the last .", {{L"height", 2}}, L"Style$imp.height", v11, 2},
        {"0.16 is below 1.2", {{L"height", 2}}, L"Style$imp.height", v016, 2},
        {"1.2: only after the first $", {{L"height", 2}}, L"Style$imp.height", v12, none},
        {"2.0: only after the first $", {{L"height", 2}}, L"Style$imp.height", v20, none},
        {"no $: direct only, even for 1.1", {{L"height", 2}}, L"imp.height", v11, none},
        {"a $ at the end declines", {{L"height", 2}}, L"height$", v11, none},
        {"direct wins over translations", {{L"Style$height", 1}, {L"height", 2}}, L"Style$height", v11, 1},
    };
    for (const Case& c : cases) {
        // A fresh store for each case keeps names from earlier cases out of the lookup.
        AttributeStore store;
        SetPtr set = emptySet();
        for (const auto& [key, value] : c.stored)
            set = store.setFloat(set, key, value);
        // The value -1 is stored by no case, so finding it afterwards proves that a failed read
        // leaves the output untouched.
        double out = -1.0;
        const bool found = store.getFloat(set, c.asked, c.version, out);
        EXPECT_EQ(found, !std::isnan(c.expected)) << c.label;
        EXPECT_EQ(out, found ? c.expected : -1.0) << c.label;
    }
}

TEST(AttributeStore, WritesMakeNewSetsAndPublishedSetsNeverChange) {
    AttributeStore store;
    const SetPtr root = emptySet();
    const SetPtr first = store.setFloat(root, L"h", 1.0);
    // Shares the pointer and not the content. If the second write changed the set in place, this
    // copy would read 2.0.
    const SetPtr copied = first; // a shape copied between the two writes
    const SetPtr second = store.setFloat(first, L"h", 2.0);
    double out = 0;
    EXPECT_TRUE(store.getFloat(second, L"h", {}, out));
    EXPECT_EQ(out, 2.0);
    EXPECT_TRUE(store.getFloat(copied, L"h", {}, out));
    EXPECT_EQ(out, 1.0);
    EXPECT_FALSE(store.getFloat(root, L"h", {}, out));

    // A bool read of a float attribute finds nothing and leaves the output alone.
    bool b = true;
    EXPECT_FALSE(store.getBool(second, L"h", {}, b));
    EXPECT_TRUE(b);

    // Another shape opens a second float slot from the old set: only its new copy grows.
    const SetPtr other = store.setFloat(root, L"w", 5.0);
    // The three float writes so far put 1.0, 2.0 and 5.0 at value indices 0, 1 and 2. Here "h" has
    // slot 0 and was never set from this root, so it holds -1, while "w" has slot 1 and points at
    // index 2.
    EXPECT_EQ(other->floats, (std::vector<std::int32_t>{-1, 2}));
    EXPECT_TRUE(root->floats.empty());
    EXPECT_EQ(first->floats, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(second->floats, (std::vector<std::int32_t>{1}));
    // This set has one float entry and "w" uses slot 1, so the read has to treat a slot past the
    // end as not set.
    EXPECT_FALSE(store.getFloat(first, L"w", {}, out));

    // Strings and arrays are shared, not copied.
    auto value = text(L"brick");
    const SetPtr withString = store.setString(root, L"m", value);
    AttributeStore::StringPtr s;
    EXPECT_TRUE(store.getString(withString, L"m", {}, s));
    EXPECT_EQ(s.get(), value.get());
    // Four values in two rows. The row count travels with the shared array object.
    auto data = std::make_shared<const std::vector<double>>(std::vector<double>{1, 2, 3, 4});
    auto array = std::make_shared<const RX::FloatArray>(data, 2);
    const SetPtr withArray = store.setFloatArray(withString, L"a", array);
    AttributeStore::FloatArrayPtr a;
    EXPECT_TRUE(store.getFloatArray(withArray, L"a", {}, a));
    EXPECT_EQ(a.get(), array.get());
    EXPECT_EQ(a->getRows(), 2u);
    AttributeStore::StringArrayPtr sa;
    EXPECT_FALSE(store.getStringArray(withArray, L"a", {}, sa));
}

TEST(AttributeStore, SlotsAgreeAcrossShapesAndBoolsPackIntoBits) {
    AttributeStore store;
    const SetPtr root = emptySet();
    const SetPtr a = store.setFloat(store.setFloat(root, L"x", 1.0), L"y", 2.0);
    // Writes the names in reverse order. The values 3.0 and 4.0 land at indices 2 and 3, but the
    // slots were fixed by the first shape, so the index for "x" still comes first.
    const SetPtr b = store.setFloat(store.setFloat(root, L"y", 3.0), L"x", 4.0);
    double x = 0, y = 0;
    EXPECT_TRUE(store.getFloat(a, L"x", {}, x));
    EXPECT_TRUE(store.getFloat(a, L"y", {}, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.0, 2.0));
    EXPECT_TRUE(store.getFloat(b, L"x", {}, x));
    EXPECT_TRUE(store.getFloat(b, L"y", {}, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4.0, 3.0));
    // x holds slot 0 and y slot 1 in both sets.
    EXPECT_EQ(a->floats, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(b->floats, (std::vector<std::int32_t>{3, 2}));

    // 70 bool writes cross two word boundaries; every shape reads its own bit.
    std::vector<SetPtr> sets;
    for (int i = 0; i < 70; ++i)
        sets.push_back(store.setBool(root, L"flag", i % 3 == 0));
    for (int i = 0; i < 70; ++i) {
        // Starts with the opposite of the expected value, so a read that reports success without
        // writing fails the check.
        bool v = i % 3 != 0;
        ASSERT_TRUE(store.getBool(sets[static_cast<std::size_t>(i)], L"flag", {}, v));
        EXPECT_EQ(v, i % 3 == 0) << i;
    }
}

// Writers keep making new sets while readers read sets they hold: a held set always reads its
// own values.
TEST(AttributeStore, ConcurrentWritersAndReaders) {
    AttributeStore store;
    SetPtr held = emptySet();
    // Each key "a0" to "a7" holds its own number, so a reader can compare the value with its
    // thread number.
    for (int k = 0; k < 8; ++k)
        held = store.setFloat(held, L"a" + std::to_wstring(k), k);
    held = store.setString(held, L"s", text(L"held"));

    // Atomic because many threads may set it. It is checked once, after the joins.
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 8; ++w)
        threads.emplace_back([&, w] {
            // Each writer branches off the shared set through its own pointer and never reassigns
            // the one the readers use.
            SetPtr mine = held;
            for (int i = 0; i < 2000; ++i) {
                // Reuses the names the readers look up, with values that differ from the held ones
                // except where writer 0 writes k to "ak" in its first round. A write that leaked
                // into the held set would show up.
                mine = store.setFloat(mine, L"a" + std::to_wstring(i % 8), w * 10000 + i);
                mine = store.setFloat(mine, L"w" + std::to_wstring(w), i);
                if (i % 50 == 0)
                    mine = store.setString(mine, L"s", text(L"writer"));
            }
            double out = 0;
            // The loop ends at i = 1999, so this is the last value written under the writer's own
            // name.
            if (!store.getFloat(mine, L"w" + std::to_wstring(w), {}, out) || out != 1999)
                failed = true;
        });
    for (int r = 0; r < 8; ++r)
        threads.emplace_back([&, r] {
            const std::wstring key = L"a" + std::to_wstring(r);
            for (int i = 0; i < 4000; ++i) {
                double out = -1;
                AttributeStore::StringPtr s;
                if (!store.getFloat(held, key, {}, out) || out != r || !store.getString(held, L"s", {}, s) ||
                    *s != L"held")
                    failed = true;
                // The by-index form under the caller's shared lock.
                const auto lock = store.lockShared();
                // The index and the value are read under one lock, which lasts to the end of this
                // pass. The next pass begins without it.
                const std::int32_t index = store.getAttributeTable().findIndex(key);
                if (!store.getFloat(held, index, key, {}, out) || out != r)
                    failed = true;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(failed);
}

} // namespace
