/*
 * Checks the small helpers around attribute sets, error texts and materials without running any
 * encoder. One fixed set of eight attributes, filled by fillAllTypes, feeds both the conversion to
 * an attribute map and the visitor walk, so each route is checked against the same values. The two
 * local classes stand at the edges of those helpers: one feeds in a key of an unsupported type,
 * the other turns visitor calls into text that can be compared. The remaining tests cover message
 * building, copying of exceptions and the placing of a texture in a material.
 */
#include "attributes/AttributablePayload.h"
#include "attributes/AttributableUtils.h"
#include "attributes/UnknownKeyMessage.h"
#include "core/moxx/materials/OpacityMapTexture.h"
#include "util/RuntimeErrorST.h"
#include "util/materials/SimpleTexture.h"
#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// An extension attribute set that also lists one key of a type that maps cannot hold.
class WithForeignKey : public AttributablePayload {
public:
    // The base's keys are copied once, here. Attributes set later do not appear in getKeys, whose
    // last entry stays "blob".
    explicit WithForeignKey(std::uint8_t foreignType) : foreignType(foreignType) {
        keys = AttributablePayload::getKeys();
        keys.push_back(L"blob");
    }
    const std::vector<std::wstring>& getKeys() const override { return keys; }
    // Only "blob" gets the injected type; other keys are answered by the base. The using
    // declarations below keep base overloads of both names visible, which these overrides would
    // otherwise hide.
    std::uint8_t getType(const std::wstring& key) const override {
        return key == L"blob" ? foreignType : AttributablePayload::getType(key);
    }
    using AttributablePayload::getKeys;
    using AttributablePayload::getType;

private:
    std::uint8_t foreignType;
    std::vector<std::wstring> keys;
};

// Records every visit as "type:key=value".
class RecordingVisitor : public AttributableUtils::AttributeVisitor {
public:
    void visitBool(const wchar_t* key, bool value) override { add(L"bool", key, value ? L"true" : L"false"); }
    // std::to_wstring prints six decimals, so 2.5 is recorded as "2.500000".
    void visitFloat(const wchar_t* key, double value) override { add(L"float", key, std::to_wstring(value)); }
    void visitInt(const wchar_t* key, std::int32_t value) override { add(L"int", key, std::to_wstring(value)); }
    void visitString(const wchar_t* key, const wchar_t* value) override { add(L"string", key, value); }
    void visitBoolArray(const wchar_t* key, const bool*, std::size_t count) override {
        add(L"bools", key, std::to_wstring(count));
    }
    void visitFloatArray(const wchar_t* key, const double*, std::size_t count) override {
        add(L"floats", key, std::to_wstring(count));
    }
    void visitIntArray(const wchar_t* key, const std::int32_t*, std::size_t count) override {
        add(L"ints", key, std::to_wstring(count));
    }
    // Records the count and the last element, for example "2:y" for {x, y}. The count is tested
    // first because an empty array has no element at count - 1; it gives "0:".
    void visitStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) override {
        add(L"strings", key, std::to_wstring(count) + L":" + (count > 0 ? values[count - 1] : L""));
    }
    std::vector<std::wstring> visits;

private:
    void add(const wchar_t* type, const wchar_t* key, const std::wstring& value) {
        visits.push_back(std::wstring(type) + L":" + key + L"=" + value);
    }
};

// Sets one key per supported type. The key count and the expected lists in the tests below depend
// on exactly these eight entries.
void fillAllTypes(AttributablePayload& set) {
    moxx::AttributableSetter& setter = set;
    setter.setBool(L"b", 1);
    setter.setInt(L"i", -7);
    setter.setFloat(L"f", 2.5);
    setter.setString(L"s", L"text");
    setter.setBoolArray(L"ba", {1, 0, 1});
    setter.setIntArray(L"ia", {1, 2});
    setter.setFloatArray(L"fa", {0.5});
    setter.setStringArray(L"sa", {L"x", L"y"});
}

TEST(SupportHelpers, ExtensionAttributesConvertToAnEqualAttributeMap) {
    AttributablePayload source;
    fillAllTypes(source);
    const mox::AttributeMap* map = AttributableUtils::attributableToAttributeMap(source);
    ASSERT_NE(map, nullptr);

    // Reused as the output of each array getter below, so each size is asserted before the next
    // call overwrites it and before an element is read.
    std::size_t count = 0;
    map->getKeys(&count);
    EXPECT_EQ(count, 8u);
    EXPECT_TRUE(map->getBool(L"b"));
    EXPECT_EQ(map->getInt(L"i"), -7);
    EXPECT_EQ(map->getFloat(L"f"), 2.5);
    EXPECT_STREQ(map->getString(L"s"), L"text");
    const bool* bools = map->getBoolArray(L"ba", &count);
    ASSERT_EQ(count, 3u);
    EXPECT_TRUE(bools[0] && !bools[1] && bools[2]);
    const std::int32_t* ints = map->getIntArray(L"ia", &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ints[1], 2);
    const double* floats = map->getFloatArray(L"fa", &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(floats[0], 0.5);
    const wchar_t* const* strings = map->getStringArray(L"sa", &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(strings[1], L"y");
    EXPECT_EQ(map->getType(L"ba"), mox::Attributable::PT_BOOL_ARRAY);
    // The caller owns the converted map and gives it up through destroy.
    map->destroy();
}

TEST(SupportHelpers, UnsupportedTypesFailWithTheirKeyAndType) {
    for (std::uint8_t type : {moxx::Attributable::PT_BLIND_DATA, moxx::Attributable::PT_UNDEFINED}) {
        WithForeignKey source(type);
        moxx::AttributableSetter& setter = source;
        setter.setInt(L"i", 1);
        try {
            AttributableUtils::attributableToAttributeMap(source);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // The whole text is compared, so the spelling must match the thrown message letter by
            // letter. std::to_string promotes the 8-bit type to int and prints digits, not a
            // character.
            EXPECT_EQ(std::string(e.what()), "atttribute 'blob' has type " + std::to_string(type) + " - not supported");
        }
    }
}

TEST(SupportHelpers, VisitAttributesCallsOneOperationPerKeyByType) {
    RecordingVisitor none;
    AttributableUtils::visitAttributes(nullptr, none);
    EXPECT_TRUE(none.visits.empty());

    AttributablePayload onlyInt;
    static_cast<mox::AttributableSetter&>(onlyInt).setInt(L"n", 3);
    RecordingVisitor one;
    AttributableUtils::visitAttributes(&onlyInt, one);
    EXPECT_EQ(one.visits, std::vector<std::wstring>{L"int:n=3"});

    AttributablePayload all;
    fillAllTypes(all);
    RecordingVisitor every;
    AttributableUtils::visitAttributes(&all, every);
    // Sorting makes the comparison independent of the visiting order. The expected list must stay
    // sorted too: "bool:" comes before "bools:" because ':' is less than 's'.
    std::sort(every.visits.begin(), every.visits.end());
    const std::vector<std::wstring> expected = {L"bool:b=true", L"bools:ba=3", L"float:f=2.500000", L"floats:fa=1",
                                                L"int:i=-7",    L"ints:ia=2",  L"string:s=text",    L"strings:sa=2:y"};
    EXPECT_EQ(every.visits, expected);
}

TEST(SupportHelpers, UnknownKeyMessagesAndRuntimeErrorCopies) {
    EXPECT_EQ(makeUnknownKeyMessage(L"bool", L"a.b"), "unknown bool key 'a.b'");
    EXPECT_EQ(makeUnknownKeyMessage(L"int", L"width"), "unknown int key 'width'");
    // Units are narrowed to their low byte, not converted.
    EXPECT_EQ(makeUnknownKeyMessage(L"float", L"\u0141"), "unknown float key 'A'");

    const util::RuntimeErrorST original("broken");
    const util::RuntimeErrorST copy(original); // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_STREQ(copy.what(), "broken");
    EXPECT_EQ(copy.getStackTrace(), original.getStackTrace());
    // Rules out that the comparison above passed merely because both traces were empty.
    EXPECT_FALSE(copy.getStackTrace().empty());
}

TEST(SupportHelpers, OpacityMapTextureGoesIntoElementZero) {
    util::Material material = util::makeDefaultMeshMaterial();
    // 1 x 1 pixels with 4 channels need these four bytes. The array is handed to the texture and
    // not deleted here.
    auto* pixels = new std::uint8_t[4]{1, 2, 3, 4};
    auto texture = std::make_shared<util::SimpleTexture>(L"memory://alpha.png", 1, 1, 4, pixels);
    // Copied before the texture is set, so the last check can tell the changed material from its
    // earlier state.
    const util::Material before = material;

    setOpacityMapTexture(material, texture, L"memory://alpha.png");

    const std::uint64_t key = util::coreShaderKeyIndexTable[30];
    std::uint64_t count = 0;
    const util::Material::TexturePtr* textures = material.findTextureArray(key, &count);
    ASSERT_NE(textures, nullptr);
    // The array may be longer than one; only element 0 is looked at.
    ASSERT_GE(count, 1u);
    EXPECT_EQ(textures[0].get(), texture.get());
    EXPECT_EQ(texture.use_count(), 2); // the caller's and the material's
    EXPECT_TRUE(before.getOwnValues() != material.getOwnValues());
}

} // namespace
