/*
 * Checks how the OBJ and MTL encoders correct requested options, and how names and unset options
 * come out for OBJ. The first test starts the codecs and sends attribute maps through the
 * validator, comparing corrected values and the enabled or disabled state of dependent options.
 * The second calls the name preparator and the option reader directly, with no codecs started.
 * Expectations are literal tables, so a changed default, range or dependency has to be matched
 * here.
 */
#include "EncoderSupport.h"

#include "obj/OBJEncoderOptions.h"
#include "obj/OBJNamePreparator.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

TEST(OBJOptions, TheValidatorNormalisesAndSwitchesDependentOptions) {
    StartedCodecs started;
    const wchar_t* const OBJ = L"com.vorn.mox.codecs.OBJEncoder";
    // A row holds its name, the requested attributes, the expected values and the expected option
    // states. An empty list means that the row has no expectation of that kind.
    const std::vector<ValidationCase> cases = {
        {"subsets",
         [](mox::AttributeMapBuilder& b) {
             b.setString(L"meshGranularity", L"INSTANCED");
             b.setString(L"textureCoordinates", L"ALL");
             b.setString(L"facesWithHoles", L"PASS");
             b.setString(L"vertexNormals", L"bogus");
         },
         {{L"meshGranularity", L"PER_MATERIAL"},
          {L"textureCoordinates", L"FIRST"},
          {L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES"},
          {L"vertexNormals", L"PASS"}},
         {}},
        {"memory budget files",
         [](mox::AttributeMapBuilder& b) { b.setString(L"localOffset", L"SHAPE_CENTROID"); },
         {{L"localOffset", L"NONE"}},
         {{L"localOffset", L"DISABLED"}, {L"memoryBudget", L"ENABLED"}}},
        {"start shape files",
         [](mox::AttributeMapBuilder& b) {
             // The row above requests the same offset without a file granularity and gets NONE;
             // START_SHAPE is what lets the centroid survive, and it turns the memory budget off
             // instead.
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"localOffset", L"SHAPE_CENTROID");
         },
         {{L"localOffset", L"SHAPE_CENTROID"}},
         {{L"localOffset", L"ENABLED"}, {L"memoryBudget", L"DISABLED"}}},
        {"triangulation and no normals",
         [](mox::AttributeMapBuilder& b) {
             // Three switches are set at once, so the states below are their combined effect; a
             // failure here does not tell which switch caused it.
             b.setBool(L"triangulateMeshes", true);
             b.setString(L"vertexNormals", L"NONE");
             b.setBool(L"mergeVertices", false);
         },
         {},
         {{L"facesWithHoles", L"DISABLED"},
          {L"mergeNormals", L"DISABLED"},
          {L"normalPrecision", L"DISABLED"},
          {L"vertexPrecision", L"DISABLED"}}},
        {"materials off",
         [](mox::AttributeMapBuilder& b) {
             // Switching materials off outranks the atlas request: maxAtlasDim ends up disabled
             // although createTextureAtlases is true, while the next row enables it with that flag
             // alone.
             b.setBool(L"includeMaterials", false);
             b.setBool(L"createTextureAtlases", true);
         },
         {},
         {{L"collectTextures", L"DISABLED"}, {L"createTextureAtlases", L"DISABLED"}, {L"maxAtlasDim", L"DISABLED"}}},
        {"atlases on",
         [](mox::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", true); },
         {},
         {{L"maxAtlasDim", L"ENABLED"}, {L"atlasAddWrapBorder", L"ENABLED"}, {L"texcoordPrecision", L"ENABLED"}}},
        {"base name",
         [](mox::AttributeMapBuilder& b) { b.setString(L"baseName", L"a:b?"); },
         {{L"baseName", L"a_b_"}},
         {}},
    };
    expectValidated(OBJ, cases);
    struct Clamp {
        const wchar_t* key;
        double requested;
        double validated;
    };
    for (const Clamp& c : {Clamp{L"vertexPrecision", 0, 0.00001}, Clamp{L"vertexPrecision", 5, 1},
                           Clamp{L"normalPrecision", 0.5, 0.5}, Clamp{L"texcoordPrecision", -1, 0.00001}}) {
        const ValidatedOptions v =
            validateOptions(OBJ, [&](mox::AttributeMapBuilder& b) { b.setFloat(c.key, c.requested); });
        // The comparison is exact, so a clamped value has to be the very double written in the
        // table: 0 and -1 rise to 0.00001, 5 drops to 1, and 0.5 passes unchanged.
        EXPECT_EQ(v.options->getFloat(c.key), c.validated) << narrow(c.key) << " " << c.requested;
    }
    for (const auto& [requested, validated] : {std::pair{20, 16}, std::pair{2, 4}, std::pair{11, 11}}) {
        // The init capture makes a plain variable of the structured binding, which C++17 does not
        // let a lambda capture by name.
        const ValidatedOptions v = validateOptions(
            OBJ, [requested = requested](mox::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", requested); });
        EXPECT_EQ(v.options->getInt(L"maxAtlasDim"), validated);
    }
    const ValidatedOptions mtl = validateOptions(
        L"com.vorn.mox.codecs.MTLEncoder", [](mox::AttributeMapBuilder& b) { b.setString(L"baseName", L"lib|1"); });
    EXPECT_EQ(optionText(mtl.options, L"baseName"), L"lib_1");
}

TEST(OBJOptions, NamesAndTheLibraryName) {
    OBJNamePreparator names;
    struct Case {
        std::wstring name;
        moxx::NamePreparator::Entity entity;
        std::wstring legal;
    };
    // The rules depend on the entity: an empty name becomes a word for its kind, a file name keeps
    // its space but loses the umlaut, and a texture name keeps the umlaut. The control character
    // row passes the length 8, since the embedded null would otherwise end the string after "a".
    for (const Case& c : {Case{L"my part #2", moxx::NamePreparator::ENTITY_GROUP, L"my_part__2"},
                          Case{L"", moxx::NamePreparator::ENTITY_GROUP, L"group"},
                          Case{L"", moxx::NamePreparator::ENTITY_MESH, L"mesh"},
                          Case{L"", moxx::NamePreparator::ENTITY_MATERIAL, L"material"},
                          Case{L"it's \"x\"", moxx::NamePreparator::ENTITY_MATERIAL, L"it_s__x_"},
                          // Control characters would cut a chunk or start a statement.
                          Case{std::wstring(L"a\0b\nc\rd\x01", 8), moxx::NamePreparator::ENTITY_SHAPE, L"a_b_c_d_"},
                          Case{L"h\u00e4us", moxx::NamePreparator::ENTITY_TEXTURE, L"h\u00e4us"},
                          Case{L"h\u00e4us.obj", moxx::NamePreparator::ENTITY_FILE, L"h_us.obj"},
                          Case{L"my model.obj", moxx::NamePreparator::ENTITY_FILE, L"my model.obj"}}) {
        std::wstring name = c.name;
        names.legalize(name, c.entity);
        EXPECT_EQ(name, c.legal) << narrow(c.name);
    }
    EXPECT_EQ(objoptions::libraryNameOf(L"my model #1's \"x\""), L"my_model__1_s__x_");
    // A null map is valid input and yields the defaults.
    const OBJExportOptions read = objoptions::readOptions(nullptr);
    EXPECT_EQ(read.baseName, L"base_name");
    // Choices are read as numeric ids. This default and the one for texture coordinates are 1,
    // where the shared readers tested in OptionsTest.cpp fall back to 2.
    EXPECT_EQ(read.meshGranularity, 1);
    EXPECT_EQ(read.textureCoordinates, 1);
    EXPECT_EQ(read.facesWithHoles, 1);
    EXPECT_EQ(read.memoryBudget, 500);
    EXPECT_EQ(read.precisions, (std::array<double, 3>{0.001, 0.001, 0.0001}));
}

} // namespace
