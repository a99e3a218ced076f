/*
 * Checks how the glTF encoder's options are validated and read, and what its export statistics
 * report. Option cases are small functions that fill an attribute-map builder, so the same kind of
 * case feeds both the validator, reached through the encoder id, and the reader, which gets a
 * finished map directly. The statistics cases add materials and mesh rows first, then occurrences
 * through the returned row index, and compare the report maps last.
 */
#include "EncoderSupport.h"

#include "gltf/GLTFEncoderOptions.h"
#include "gltf/GLTFExportStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace codecstest;

const wchar_t* const GLTF = L"com.vorn.mox.codecs.GLTFEncoder";
using Set = std::function<void(mox::AttributeMapBuilder&)>;

// Callers pass get() of the returned temporary to readOptions; the map lives until the end of that
// full expression, so the options compared afterwards must not depend on it.
MapPtr mapOf(const Set& set) {
    BuilderPtr builder(mox::AttributeMapBuilder::create());
    set(*builder);
    return MapPtr(builder->createAttributeMap());
}

// Bad option text is replaced rather than rejected: each case compares the options after
// validation, and the state of memoryBudget follows from the resulting fileGranularity.
TEST(GLTFEncoderOptions, TheValidatorNamesEnumerantsAndSwitchesTheBudget) {
    StartedCodecs started;
    struct Case {
        const char* name;
        Set set;
        std::vector<std::pair<const wchar_t*, std::wstring>> texts;
        std::wstring memoryBudgetState;
    };
    const std::vector<Case> cases = {
        {"nothing asked",
         [](mox::AttributeMapBuilder&) {},
         {{L"outputFormat", L"GLTF_GLB_WITH_SINGLE_BUFFER"},
          {L"fileGranularity", L"MEMORY_BUDGET"},
          {L"meshGranularity", L"INSTANCED"},
          {L"existingFiles", L"OVERWRITE"},
          {L"baseName", L"base_name"}},
         L"ENABLED"},
        {"unknown enumerants",
         [](mox::AttributeMapBuilder& b) {
             // Neither a short form nor a word outside the enumeration gets through; "glb" and
             // "KEEP" end as the same values as in the case where nothing is set.
             b.setString(L"outputFormat", L"glb");
             b.setString(L"meshGranularity", L"instanced");
             b.setString(L"existingFiles", L"KEEP");
         },
         {{L"outputFormat", L"GLTF_GLB_WITH_SINGLE_BUFFER"},
          {L"meshGranularity", L"INSTANCED"},
          {L"existingFiles", L"OVERWRITE"}},
         L"ENABLED"},
        {"one document per shape, JSON, an illegal base name",
         [](mox::AttributeMapBuilder& b) {
             // Leaving MEMORY_BUDGET for START_SHAPE is what turns the budget's state to DISABLED
             // below.
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
             b.setString(L"existingFiles", L"SKIP");
             // Each illegal character becomes one underscore, so the length stays the same: the
             // umlaut and the colon turn this into "h_us_er".
             b.setString(L"baseName", L"h\u00e4us:er");
         },
         {{L"fileGranularity", L"START_SHAPE"},
          {L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA"},
          {L"existingFiles", L"SKIP"},
          {L"baseName", L"h_us_er"}},
         L"DISABLED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ValidatedOptions v = validateOptions(GLTF, c.set);
        // Only the keys a case lists are compared; the budget state is checked for every case.
        for (const auto& [key, value] : c.texts)
            EXPECT_EQ(optionText(v.options, key), value) << narrow(key);
        EXPECT_EQ(optionText(v.states, L"memoryBudget"), c.memoryBudgetState);
    }
}

TEST(GLTFEncoderOptions, ReadingFallsBackForAbsentShortOrUnknownValues) {
    // No validator runs before the reader here, so the values for an empty map have to come from
    // readOptions itself.
    const GLTFExportOptions none = GLTFEncoderOptions::readOptions(mapOf([](mox::AttributeMapBuilder&) {}).get());
    EXPECT_EQ(none.meshGranularity, 2);
    EXPECT_EQ(none.fileGranularity, 0);
    EXPECT_EQ(none.memoryBudget, 500);
    EXPECT_EQ(none.outputFormat, GLTF_GLB_WITH_SINGLE_BUFFER);
    EXPECT_EQ(none.baseName, L"base_name");
    EXPECT_TRUE(none.includeMaterials);
    EXPECT_FALSE(none.writeLog);
    EXPECT_EQ(none.openMode, 0);

    const GLTFExportOptions odd = GLTFEncoderOptions::readOptions(mapOf([](mox::AttributeMapBuilder& b) {
                                                                      const double two[] = {5.0, 6.0};
                                                                      // Two components are not padded to (5, 6, 0); an
                                                                      // offset of the wrong length is dropped whole and
                                                                      // stays (0, 0, 0).
                                                                      b.setFloatArray(L"globalOffset", two, 2);
                                                                      b.setString(L"outputFormat", L"glb");
                                                                      // SKIP gives openMode 1, while an absent
                                                                      // existingFiles gives 0 above.
                                                                      b.setString(L"existingFiles", L"SKIP");
                                                                      // The validator cases set this key as text; an
                                                                      // integer 0 is not taken over and the result stays
                                                                      // 2.
                                                                      b.setInt(L"meshGranularity", 0);
                                                                  }).get());
    EXPECT_EQ(odd.globalOffset, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(odd.outputFormat, GLTF_GLB_WITH_SINGLE_BUFFER);
    EXPECT_EQ(odd.openMode, 1);
    EXPECT_EQ(odd.meshGranularity, 2);

    const GLTFExportOptions three =
        GLTFEncoderOptions::readOptions(mapOf([](mox::AttributeMapBuilder& b) {
                                            const double xyz[] = {1.0, 2.0, 3.0};
                                            b.setFloatArray(L"globalOffset", xyz, 3);
                                            b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
                                        }).get());
    EXPECT_EQ(three.globalOffset, (std::array<double, 3>{1.0, 2.0, 3.0}));
    EXPECT_EQ(three.outputFormat, GLTF_JSON_WITH_EXTERNAL_DATA);
}

std::vector<std::wstring> strings(const GLTFExportStatistics::MapPtr& map, const wchar_t* key) {
    // Starting at 0 makes the range empty if the map hands back no array and leaves the count
    // alone.
    std::size_t count = 0;
    const wchar_t* const* values = map->getStringArray(key, &count);
    return std::vector<std::wstring>(values, values + count);
}

// One asset (two meshes) used three times with brick and glass; a column that a later material
// opens has cells for the materials before it.
TEST(GLTFExportStatistics, InstancedRowsCountUsesPerMaterialAndColumnsHaveACellPerMaterial) {
    GLTFExportStatistics s(true, true, true);
    s.addMaterial(L"glass");
    // A texture column value goes to the material added last, so these calls must follow their own
    // addMaterial: img_o belongs to glass, img_b to brick.
    s.setTextureColumn(L"occlusionTexture", L"img_o");
    s.setTextureColumn(L"baseColorTexture", L"");
    s.addMaterial(L"brick");
    s.setTextureColumn(L"baseColorTexture", L"img_b");
    // The returned index is what addOccurrence needs later. The row itself already counts as the
    // first use with its material.
    const std::size_t roof = s.addMeshRow(L"roof", 2, L"brick");
    const std::size_t wall = s.addMeshRow(L"wall", 10, L"glass");
    s.addOccurrence(roof, L"glass");
    s.addOccurrence(roof, L"brick");
    s.addOccurrence(wall, L"glass");

    const auto geometry = s.createGeometryReport();
    ASSERT_TRUE(geometry);
    // Polygons are summed per row, 2 + 10, and not multiplied by the occurrences, which would give
    // 26.
    EXPECT_EQ(geometry->getInt(L"Total Polygons"), 12);
    EXPECT_EQ(geometry->getInt(L"Total Meshes"), 2);
    EXPECT_EQ(strings(geometry, L"Name"), (std::vector<std::wstring>{L"roof", L"wall"}));
    // The roof has brick from its row and one occurrence, and glass from one more, hence brick(2)
    // and glass(1); each entry ends with a comma.
    EXPECT_EQ(strings(geometry, L"Material"), (std::vector<std::wstring>{L"brick(2),glass(1),", L"glass(2),"}));
    std::size_t count = 0;
    const std::int32_t* occurrences = geometry->getIntArray(L"Instance Occurrences", &count);
    EXPECT_EQ(std::vector<std::int32_t>(occurrences, occurrences + count), (std::vector<std::int32_t>{3, 2}));

    const auto materials = s.createMaterialReport();
    ASSERT_TRUE(materials);
    EXPECT_EQ(materials->getInt(L"Total Materials"), 2);
    std::size_t keyCount = 0;
    const wchar_t* const* keys = materials->getKeys(&keyCount);
    std::vector<std::wstring> listed(keys, keys + keyCount);
    // Sorting keeps the check independent of the order in which the map lists its keys; capitals
    // sort before small letters.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed,
              (std::vector<std::wstring>{L"Name", L"Total Materials", L"baseColorTexture", L"occlusionTexture"}));
    EXPECT_EQ(strings(materials, L"baseColorTexture"), (std::vector<std::wstring>{L"", L"img_b"}));
    // Brick never set this column, yet it gets an empty cell, so the cells stay aligned with the
    // material names.
    EXPECT_EQ(strings(materials, L"occlusionTexture"), (std::vector<std::wstring>{L"img_o", L""}));
}

TEST(GLTFExportStatistics, WithoutLogNothingWithoutMaterialsNoMaterialColumn) {
    GLTFExportStatistics off(false, true, true);
    // Adding a row is still allowed with the log off; only the reports come back empty.
    off.addMeshRow(L"m", 1, L"a");
    EXPECT_FALSE(off.createGeometryReport());
    EXPECT_FALSE(off.createMaterialReport());

    GLTFExportStatistics plain(true, false, false);
    plain.addMeshRow(L"m", 4, L"a");
    const auto geometry = plain.createGeometryReport();
    ASSERT_TRUE(geometry);
    // A column that was left out is recognised by its undefined type, which tells it apart from a
    // column that exists but is empty.
    EXPECT_EQ(geometry->getType(L"Material"), mox::Attributable::PT_UNDEFINED);
    EXPECT_EQ(geometry->getType(L"Instance Occurrences"), mox::Attributable::PT_UNDEFINED);
    EXPECT_EQ(geometry->getInt(L"Total Polygons"), 4);
    EXPECT_FALSE(plain.createMaterialReport());
}

} // namespace
