/*
 * Pins the builtin attribute key tables so that a moved, renamed or retyped row shows up. The
 * total over five tables is checked first, then sample rows by position, then the number of rows
 * per type, and last the sort order and uniqueness of the material names.
 */
#include "shape/BuiltinAttributeKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The comparison adds 0 or 1 per row. N is deduced from the argument, so tables of different
// lengths share this one helper.
template <std::size_t N> std::size_t countType(const std::array<BuiltinAttributeKey, N>& table, AttributeKeyType type) {
    std::size_t n = 0;
    for (const auto& row : table)
        n += row.type == type;
    return n;
}

TEST(BuiltinAttributeKeys, TableSizesRowsAndTypes) {
    EXPECT_EQ(internalShapeAttributeKeys.size() + initialShapeAttributeKeys.size() + materialAttributeKeys.size() +
                  shapeAttributeKeys.size() + reservedAttributeKeys.size(),
              122u);
    struct Row {
        const BuiltinAttributeKey& key;
        const wchar_t* name;
        AttributeKeyType type;
    };
    const Row rows[] = {
        {internalShapeAttributeKeys[0], L"_internal_mShapeSymbol", AKT_STRING},
        {internalShapeAttributeKeys[1], L"_internal_mBBox", AKT_FLOAT},
        {initialShapeAttributeKeys[0], L"initialShape.origin.ox", AKT_FLOAT},
        {initialShapeAttributeKeys[7], L"initialShape.startRule", AKT_STRING},
        {materialAttributeKeys[0], L"material.ambient.b", AKT_FLOAT},
        {materialAttributeKeys[9], L"material.color.b", AKT_FLOAT},
        {materialAttributeKeys[46], L"material.opacity", AKT_FLOAT},
        {materialAttributeKeys[68], L"material.specularmap.tv", AKT_FLOAT},
        {materialAttributeKeys[69], L"material.bumpmap", AKT_STRING},
        {materialAttributeKeys[70], L"material.color.rgb", AKT_STRING},
        {materialAttributeKeys[79], L"material.opacitymap.mode", AKT_STRING},
        {materialAttributeKeys[81], L"material.shader", AKT_STRING},
        {materialAttributeKeys[82], L"material.specularmap", AKT_STRING},
        {shapeAttributeKeys[0], L"trim.horizontal", AKT_BOOL},
        {shapeAttributeKeys[1], L"trim.vertical", AKT_BOOL},
        {shapeAttributeKeys[19], L"seedian", AKT_FLOAT},
        {shapeAttributeKeys[22], L"comp.sel", AKT_STRING},
        {reservedAttributeKeys[0], L".ID", AKT_NONE},
        {reservedAttributeKeys[2], L".shapeSymbol", AKT_NONE},
        {reservedAttributeKeys[3], L".attributesUsageTree", AKT_STRING},
        {reservedAttributeKeys[5], L".attributesCoverage", AKT_STRING},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.key.name, r.name);
        // The cast makes a failure print the type as a number.
        EXPECT_EQ(r.key.type, r.type) << static_cast<int>(r.key.type);
    }
    // 69 float rows and 14 string rows add up to the 83 names expected below, so a material row of
    // a third type cannot slip in.
    EXPECT_EQ(countType(materialAttributeKeys, AKT_FLOAT), 69u);
    EXPECT_EQ(countType(materialAttributeKeys, AKT_STRING), 14u);
    EXPECT_EQ(countType(reservedAttributeKeys, AKT_NONE), 3u);
    EXPECT_EQ(countType(shapeAttributeKeys, AKT_FLOAT), 20u);

    // Each group of the material rows is in ascending code-point order, without repeats.
    for (std::size_t i = 1; i < materialAttributeKeys.size(); ++i) {
        // Index 69 starts the string group: material.bumpmap follows material.specularmap.tv, the
        // last float row, and sorts before it. Comparing across that boundary would fail although
        // both groups are in order.
        if (i != 69) {
            EXPECT_LT(materialAttributeKeys[i - 1].name, materialAttributeKeys[i].name) << i;
        }
    }
    // The neighbour check cannot see a name that occurs once in each group; the set would then
    // hold fewer than 83 names.
    std::set<std::wstring> all;
    for (const auto& row : materialAttributeKeys)
        all.insert(row.name);
    EXPECT_EQ(all.size(), 83u);
    EXPECT_FALSE(all.count(L"material.color.a"));
}

} // namespace
