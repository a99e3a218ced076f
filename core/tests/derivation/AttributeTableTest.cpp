/*
 * Checks the table that maps attribute names to indices and type codes, and the check of host
 * values against the types a rule file declares. The table is filled indirectly, by writing values
 * to a store. The second test needs no store: it declares types on a bare rule object and looks at
 * the verdicts and the reported problem.
 */
#include "rules/LBC.h"
#include "values/AttributeStore.h"
#include "values/RuleAttributeTable.h"

#include "moxx/AssetError.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(RuleAttributeTable, IndicesFromOneAndFirstCodeKept) {
    AttributeStore store;
    const auto empty = std::make_shared<const AttributeStore::AttrIndexSet>();
    auto set = store.setFloat(empty, L"height", 2.0);
    set = store.setBool(set, L"height", true); // keeps code 2, writes the bool column
    set = store.setString(set, L"name", std::make_shared<const std::wstring>(L"n"));
    const RuleAttributeTable& table = store.getAttributeTable();
    EXPECT_EQ(table.findIndex(L"height"), 1);
    EXPECT_EQ(table.findIndex(L"name"), 2);
    // Index 0 means unknown, which is why numbering starts at 1.
    EXPECT_EQ(table.findIndex(L"other"), 0);
    EXPECT_EQ(*table.findName(2), L"name");
    EXPECT_EQ(table.findName(3), nullptr);
    EXPECT_EQ(table.getTypeCodeShared(L"height"), ATTR_FLOAT);
    EXPECT_EQ(table.getTypeCodeShared(L"name"), ATTR_STRING);
    EXPECT_EQ(table.getTypeCodeShared(L"other"), ATTR_NONE);
    bool b = false;
    double d = 0.0;
    // The recorded code stays float, yet the bool is readable, since each type has its own column
    // and both values exist side by side.
    EXPECT_TRUE(store.getBool(set, L"height", {}, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(store.getFloat(set, L"height", {}, d));
    EXPECT_EQ(d, 2.0);
    std::vector<std::wstring> names;
    table.collectNames(names);
    // Sorted so that the comparison does not depend on the order in which names are collected.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"height", L"name"}));
}

TEST(RuleAttributeTable, TypeNamesAndTheHostTypeCheck) {
    const char* const expected[] = {"NONE", "BOOL", "FLOAT", "STRING", "BOOLARRAY", "FLOATARRAY", "STRINGARRAY"};
    for (std::int32_t code = 0; code <= 6; ++code)
        EXPECT_STREQ(attributeTypeName(code), expected[code]);
    // Codes outside 0 to 6 fall back to the first name, on both sides of the range.
    EXPECT_STREQ(attributeTypeName(7), "NONE");
    EXPECT_STREQ(attributeTypeName(-1), "NONE");

    LBC lbc;
    lbc.attributeTypes[L"Style$wall"] = ATTR_STRING;
    lbc.attributeTypes[L"height"] = ATTR_FLOAT;
    std::vector<std::shared_ptr<moxx::AssetError>> errors;
    EXPECT_TRUE(checkRuleAttributeType(lbc, L"height", ATTR_FLOAT, errors));
    // An undeclared name is refused without a message, while a declared one of the wrong type is
    // refused and reported.
    EXPECT_FALSE(checkRuleAttributeType(lbc, L"undeclared", ATTR_FLOAT, errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(checkRuleAttributeType(lbc, L"Style$wall", ATTR_FLOAT, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->getLevel(), 1);
    EXPECT_EQ(errors[0]->getKey(), L"<initial shape attributes>");
    EXPECT_EQ(errors[0]->getMessage(),
              L"Lumo Attribute Style$wall has wrong type (expected STRING, got FLOAT) - ignoring.");
    ASSERT_TRUE(errors[0]->getURI());
    EXPECT_EQ(lbc.getAttributeTypeCode(L"Style$wall"), ATTR_STRING);
    // The lookup takes the exact name: "Style$wall" is not found under "wall".
    EXPECT_EQ(lbc.getAttributeTypeCode(L"wall"), ATTR_NONE);
}

} // namespace
