/*
 * Checks a shape's by-name access to its builtin attributes: the key list, the type reported for a
 * key, and the typed reads. The probe shape overrides a few getters with distinctive values, so a
 * read by name that returns one of them must have gone through virtual dispatch. The tests share
 * no state, since each one builds its own probe.
 */
#include "testsupport/TestShape.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// A shape whose getters answer with recognisable values, so the by-name reads can be seen to
// reach the implementation's virtual getters.
struct ProbeShape : testsupport::TestShape {
    // The using declarations below make the by-name functions callable on the probe from the
    // tests, whatever access the base gives them.
    ProbeShape() : TestShape(1, 0) {}
    bool trim_vertical() const override { return true; }
    double scope_sx() const override { return 7.5; }
    double material_dirtmap_rw() const override { return 30.0; }
    const std::wstring& comp_sel() const override { return compSel; }
    // Held as a member because comp_sel() returns a reference, which has to stay valid after the
    // call.
    std::wstring compSel = L"object.front";

    using BuiltinShapeAttributes::fillBuiltinKeys;
    using BuiltinShapeAttributes::getBuiltinBool;
    using BuiltinShapeAttributes::getBuiltinFloat;
    using BuiltinShapeAttributes::getBuiltinString;
    using BuiltinShapeAttributes::getBuiltinType;
};

using PT = mox::Attributable::PrimitiveType;

TEST(BuiltinShapeAttributes, KeyListHasTheThreeGroupsInGetterOrder) {
    const ProbeShape shape;
    std::vector<std::wstring> keys;
    shape.fillBuiltinKeys(keys);
    ASSERT_EQ(keys.size(), 114u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The index alone decides the expected type: 0 to 1 are bools, 2 to 96 the 95 floats, 97
        // to 113 the 17 strings. A new key shifts these bounds, the total and the spot checks
        // below.
        const PT expected = i < 2    ? mox::Attributable::PT_BOOL
                            : i < 97 ? mox::Attributable::PT_FLOAT
                                     : mox::Attributable::PT_STRING;
        EXPECT_EQ(shape.getBuiltinType(keys[i]), expected) << i;
        // Within a group the keys ascend by code unit.
        if (i != 0 && i != 2 && i != 97) {
            // Strictly less, so a duplicate within a group fails too. Indices 0, 2 and 97 are
            // skipped because they start a group: "comp.index" at 2 sorts before the "trim." key
            // ahead of it.
            EXPECT_LT(keys[i - 1], keys[i]) << i;
        }
    }
    EXPECT_EQ(keys[0], L"trim.horizontal");
    EXPECT_EQ(keys[2], L"comp.index");
    EXPECT_EQ(keys[96], L"split.total");
    EXPECT_EQ(keys[97], L"comp.sel");
    EXPECT_EQ(keys[113], L"material.specularmap");

    // Called again on the same vector, the keys are appended a second time.
    shape.fillBuiltinKeys(keys);
    ASSERT_EQ(keys.size(), 228u);
    // Index 114 is the first slot after the original 114 keys, so the second copy starts over with
    // the first bool.
    EXPECT_EQ(keys[114], L"trim.horizontal");
}

TEST(BuiltinShapeAttributes, TypesOfKeys) {
    const ProbeShape shape;
    const struct {
        const wchar_t* key;
        PT type;
    } cases[] = {
        {L"trim.vertical", mox::Attributable::PT_BOOL},
        {L"comp.index", mox::Attributable::PT_FLOAT},
        {L"seedian", mox::Attributable::PT_FLOAT},
        {L"material.bumpValue", mox::Attributable::PT_FLOAT},
        {L"material.dirtmap.rw", mox::Attributable::PT_FLOAT},
        {L"comp.sel", mox::Attributable::PT_STRING},
        {L"material.color.rgb", mox::Attributable::PT_STRING},
        {L"material.shader", mox::Attributable::PT_STRING},
        // The opacity alias of the material tables is no shape key, nor are case variants.
        {L"material.color.a", mox::Attributable::PT_UNDEFINED},
        {L"Seedian", mox::Attributable::PT_UNDEFINED},
        {L"scope.SX", mox::Attributable::PT_UNDEFINED},
        {L"material.bumpvalue", mox::Attributable::PT_UNDEFINED},
        {L"uid", mox::Attributable::PT_UNDEFINED},
        {L"", mox::Attributable::PT_UNDEFINED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shape.getBuiltinType(c.key), c.type) << std::string(c.key, c.key + std::wcslen(c.key));
}

TEST(BuiltinShapeAttributes, ByNameReadsCallTheImplementationsGetters) {
    const ProbeShape shape;
    bool found = false;
    EXPECT_DOUBLE_EQ(shape.getBuiltinFloat(L"scope.sx", found), 7.5);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(shape.getBuiltinFloat(L"material.dirtmap.rw", found), 30.0);
    // The probe doesn't override this getter, so 0.0 is the inherited answer. A missed key also
    // reads as 0.0, and only the flag tells the two apart.
    EXPECT_DOUBLE_EQ(shape.getBuiltinFloat(L"material.colormap.rw", found), 0.0);
    EXPECT_TRUE(found);
    EXPECT_TRUE(shape.getBuiltinBool(L"trim.vertical", found));
    EXPECT_TRUE(found);
    EXPECT_EQ(shape.getBuiltinString(L"comp.sel", found), L"object.front");
    EXPECT_TRUE(found);

    // Keys of another type or no builtin key at all clear the flag.
    EXPECT_EQ(shape.getBuiltinFloat(L"comp.sel", found), 0.0);
    EXPECT_FALSE(found);
    EXPECT_FALSE(shape.getBuiltinBool(L"scope.sx", found));
    EXPECT_FALSE(found);
    // The previous miss left the flag false; setting it to true shows that the string read itself
    // clears it.
    found = true;
    const std::wstring& none = shape.getBuiltinString(L"height", found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(none.empty());
}

} // namespace
