/*
 * Checks how an attribute number leads to a shape's value. The column maps the attribute to a
 * slot, the shape's index set holds a value index at that slot, and the index picks the value from
 * storage that shapes share. A break anywhere on this path has to report not found and leave the
 * caller's variable alone. The last test covers the trim flags, which are looked up by name
 * through getters instead.
 */
#include "shape/BuiltinShapeBoolGetters.h"
#include "testsupport/TestShape.h"
#include "values/AttributeColumns.h"

#include <gtest/gtest.h>

namespace {

using Set = AttributeStore::AttrIndexSet;

// Position in each list is the slot number, and the entry there is an index into the column's
// values. The float array list stays empty unless a test fills it.
std::shared_ptr<Set> makeSet(std::vector<std::int32_t> bools, std::vector<std::int32_t> strings = {}) {
    auto set = std::make_shared<Set>();
    set->bools = std::move(bools);
    set->strings = std::move(strings);
    return set;
}

TEST(SlotLookup, BoolBitsAndAbsentValues) {
    AttributeColumns columns;
    // 40 bools; value 37 (bit 5 of word 1) is true, value 36 false.
    columns.boolValues.words = {0u, 1u << 5};
    columns.boolValues.bitCount = 40;
    // Attribute 10 has slot 0, where the set below holds 37; 37 = 32 + 5 gives bit 5 of word 1,
    // which is set. Attribute 11 goes through slot 1 to 36, the bit beneath it, which is clear.
    columns.boolSlots = {{10, 0}, {11, 1}, {12, 2}, {13, -1}};
    const auto set = makeSet({37, 36, -1});

    struct Case {
        std::int32_t attribute;
        bool found;
        bool value;
    };
    const Case cases[] = {
        {10, true, true},   // value index 37: word 1, bit 5
        {11, true, false},  // value index 36
        {12, false, false}, // the shape's entry is -1
        {13, false, false}, // a negative slot
        {99, false, false}, // no slot in the column
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected value exposes a lookup that reports found
        // without writing. For the absent rows it starts as true and must still be true
        // afterwards.
        bool out = !c.value; // untouched unless found
        const bool before = out;
        EXPECT_EQ(columns.lookupBool(set, c.attribute, out), c.found) << c.attribute;
        EXPECT_EQ(out, c.found ? c.value : before) << c.attribute;
    }
    // A set made before the column gained slot 3 for attribute 14.
    columns.boolSlots[14] = 3;
    bool out = true;
    // Slot 3 lies past the three entries of the older set, so the lookup has to compare the slot
    // with the set's length and treat the value as absent.
    EXPECT_FALSE(columns.lookupBool(set, 14, out));
    EXPECT_TRUE(out);
    const auto newer = makeSet({37, 36, -1, 36});
    EXPECT_TRUE(columns.lookupBool(newer, 14, out));
    EXPECT_FALSE(out);
}

TEST(SlotLookup, StringsAndArraysAreSharedNotCopied) {
    AttributeColumns columns;
    auto stored = std::make_shared<const std::wstring>(L"brick");
    columns.stringValues = {std::make_shared<const std::wstring>(L"old"), stored};
    columns.stringSlots = {{5, 0}};
    const auto shared = makeSet({}, {0});
    const auto changed = makeSet({}, {1}); // the same shape after a write

    AttributeColumns::StringPtr out = std::make_shared<const std::wstring>(L"previous");
    std::weak_ptr<const std::wstring> previous = out;
    // Counted once the column holds its own reference, so the increase of one after the lookup
    // comes from out alone.
    const long before = stored.use_count();
    ASSERT_TRUE(columns.lookupString(changed, 5, out));
    EXPECT_EQ(out.get(), stored.get());
    EXPECT_EQ(stored.use_count(), before + 1);
    // out was the sole owner of the previous string, so the weak pointer expires only if the
    // lookup really let go of the old value.
    EXPECT_TRUE(previous.expired());
    ASSERT_TRUE(columns.lookupString(shared, 5, out));
    EXPECT_EQ(*out, L"old");

    auto data = std::make_shared<const std::vector<double>>(std::vector<double>{1, 2, 3, 4});
    auto array = std::make_shared<const RX::FloatArray>(data, 2);
    columns.floatArrayValues = {array};
    columns.floatArraySlots = {{7, 0}};
    auto set = std::make_shared<Set>();
    set->floatArrays = {0};
    AttributeColumns::FloatArrayPtr arrayOut;
    ASSERT_TRUE(columns.lookupFloatArray(set, 7, arrayOut));
    EXPECT_EQ(arrayOut, array);
    EXPECT_EQ(arrayOut->getRows(), 2u);
    AttributeColumns::StringArrayPtr missing;
    // Attribute 7 has a slot among the float arrays only. Slots are kept per value type, so the
    // string array and float lookups find nothing and leave their outputs as they were.
    EXPECT_FALSE(columns.lookupStringArray(set, 7, missing));
    EXPECT_EQ(missing, nullptr);
    double number = 4.5;
    EXPECT_FALSE(columns.lookupFloat(set, 7, number));
    EXPECT_EQ(number, 4.5);
}

// The two flags return different values, so swapped getters would be noticed. The using
// declarations make the base class's lookup functions callable from the tests.
struct TrimShape : testsupport::TestShape {
    TrimShape() : TestShape(1, 0) {}
    bool horizontal = false;
    bool vertical = true;
    bool trim_horizontal() const override { return horizontal; }
    bool trim_vertical() const override { return vertical; }
    using BuiltinShapeAttributes::fillBuiltinKeys;
    using BuiltinShapeAttributes::getBuiltinBool;
    using BuiltinShapeAttributes::getBuiltinType;
};

TEST(SlotLookup, BoolGettersOfTheTrimFlags) {
    const auto& getters = builtinShapeBoolGetters();
    ASSERT_EQ(getters.size(), 2u);
    EXPECT_EQ(getters.begin()->first, L"trim.horizontal");
    EXPECT_EQ(std::next(getters.begin())->first, L"trim.vertical");

    const TrimShape shape;
    bool found = false;
    EXPECT_TRUE(shape.getBuiltinBool(L"trim.vertical", found));
    EXPECT_TRUE(found);
    EXPECT_FALSE(shape.getBuiltinBool(L"trim.horizontal", found));
    EXPECT_TRUE(found);
    // found is still true from the call before, so this also shows that a miss resets it. Names
    // are matched with their case.
    EXPECT_FALSE(shape.getBuiltinBool(L"Trim.Vertical", found));
    EXPECT_FALSE(found);
    EXPECT_EQ(shape.getBuiltinType(L"trim.horizontal"), mox::Attributable::PT_BOOL);
    EXPECT_EQ(shape.getBuiltinType(L"trim.Vertical"), mox::Attributable::PT_UNDEFINED);
    std::vector<std::wstring> keys{L"first"};
    shape.fillBuiltinKeys(keys);
    // Keys are appended behind what the vector already holds. The lower bound allows for more
    // builtin keys after the two trim flags.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], L"first");
    EXPECT_EQ(keys[1], L"trim.horizontal");
    EXPECT_EQ(keys[2], L"trim.vertical");
}

} // namespace
