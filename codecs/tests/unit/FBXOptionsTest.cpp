/*
 * Checks what the FBX encoder makes of requested options and names. The first test writes options
 * into an attribute map builder, runs validation and compares the resulting values and enabled
 * states, through a table handed to expectValidated and then through direct validateOptions calls
 * for numeric limits. The second sends names of several entity kinds through one
 * FBXNamePreparator, with text mode on or off. Both tests keep a StartedCodecs object alive until
 * they end.
 */
#include "UnitSupport.h"

#include "fbx/FBXNamePreparator.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace codecstest;

const wchar_t* const FBX = L"com.vorn.mox.codecs.FBXEncoder";

TEST(FBXOptions, TheValidatorNormalisesClampsAndSwitchesDependentOptions) {
    StartedCodecs started;
    using Set = std::function<void(mox::AttributeMapBuilder&)>;
    // One request and what must come out of it: set fills the builder, texts and bools hold
    // expected values, and states holds ENABLED or DISABLED, which is checked apart from the
    // value.
    struct Case {
        const char* name;
        Set set;
        std::vector<std::pair<const wchar_t*, std::wstring>> texts;
        std::vector<std::pair<const wchar_t*, bool>> bools;
        std::vector<std::pair<const wchar_t*, std::wstring>> states;
    };
    const std::vector<Case> cases = {
        {"unknown file type and enumerants",
         [](mox::AttributeMapBuilder& b) {
             // Each unknown word falls back to a valid one instead of failing. The state of
             // embedTextures follows the corrected file type: ZIP becomes BINARY, so embedding
             // stays enabled.
             b.setString(L"fileType", L"ZIP");
             b.setString(L"vertexNormals", L"bogus");
             b.setString(L"meshGranularity", L"bogus");
         },
         {{L"fileType", L"BINARY"}, {L"vertexNormals", L"SET_MISSING"}, {L"meshGranularity", L"INSTANCED"}},
         {},
         {{L"embedTextures", L"ENABLED"}}},
        {"text disables embedding",
         [](mox::AttributeMapBuilder& b) { b.setString(L"fileType", L"TEXT"); },
         {{L"fileType", L"TEXT"}},
         {},
         {{L"embedTextures", L"DISABLED"}}},
        {"embedding turns collecting and atlases off",
         [](mox::AttributeMapBuilder& b) {
             // All three are requested at once and embedding wins: the other two come back false
             // and disabled, and so do the two atlas settings that depend on createTextureAtlases.
             b.setBool(L"embedTextures", true);
             b.setBool(L"collectTextures", true);
             b.setBool(L"createTextureAtlases", true);
         },
         {},
         {{L"collectTextures", false}, {L"createTextureAtlases", false}},
         {{L"collectTextures", L"DISABLED"},
          {L"createTextureAtlases", L"DISABLED"},
          {L"maxAtlasDim", L"DISABLED"},
          {L"atlasAddWrapBorder", L"DISABLED"}}},
        {"atlases on",
         [](mox::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", true); },
         {},
         {{L"createTextureAtlases", true}},
         {{L"maxAtlasDim", L"ENABLED"}, {L"atlasAddWrapBorder", L"ENABLED"}}},
        {"start shape keeps the local offset",
         [](mox::AttributeMapBuilder& b) {
             // The file granularity is what lets the centroid survive here. The next case leaves
             // it unset, and there a centroid request is reset to NONE while the memory budget is
             // enabled.
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"localOffset", L"SHAPE_CENTROID");
         },
         {{L"localOffset", L"SHAPE_CENTROID"}},
         {},
         {{L"localOffset", L"ENABLED"}, {L"memoryBudget", L"DISABLED"}}},
        {"memory budget forces no local offset",
         [](mox::AttributeMapBuilder& b) { b.setString(L"localOffset", L"MODEL_CENTROID"); },
         {{L"localOffset", L"NONE"}},
         {},
         {{L"localOffset", L"DISABLED"}, {L"memoryBudget", L"ENABLED"}}},
        {"triangulation, no normals, no UVs",
         [](mox::AttributeMapBuilder& b) {
             // Triangulating fixes how faces with holes are handled, so that option is overwritten
             // as well as disabled. Leaving out normals or texture coordinates disables their
             // merge and precision settings.
             b.setBool(L"triangulateMeshes", true);
             b.setString(L"vertexNormals", L"NONE");
             b.setString(L"textureCoordinates", L"NONE");
         },
         {{L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES"}},
         {},
         {{L"facesWithHoles", L"DISABLED"},
          {L"mergeNormals", L"DISABLED"},
          {L"normalPrecision", L"DISABLED"},
          {L"mergeTexcoords", L"DISABLED"},
          {L"texcoordPrecision", L"DISABLED"}}},
        {"holes passed",
         [](mox::AttributeMapBuilder& b) { b.setString(L"facesWithHoles", L"PASS"); },
         {{L"facesWithHoles", L"PASS"}},
         {},
         {{L"facesWithHoles", L"ENABLED"}}},
        {"base name legalised",
         [](mox::AttributeMapBuilder& b) { b.setString(L"baseName", L"a:b?"); },
         {{L"baseName", L"a_b_"}},
         {},
         {}},
    };
    expectValidated(FBX, cases);

    struct Clamp {
        const wchar_t* key;
        double requested; // NaN: not set
        double validated;
    };
    // Out-of-range precisions move to the nearest limit: 0 rises to 0.00001 and 5 drops to 1. The
    // NaN entry sets nothing and so checks the default.
    for (const Clamp& c : {Clamp{L"vertexPrecision", 0, 0.00001}, Clamp{L"vertexPrecision", 5, 1},
                           Clamp{L"texcoordPrecision", std::nan(""), 0.0001}}) {
        const ValidatedOptions v = validateOptions(FBX, [&](mox::AttributeMapBuilder& b) {
            // NaN compares unequal to itself, so the marker has to be tested with isnan.
            if (!std::isnan(c.requested))
                b.setFloat(c.key, c.requested);
        });
        EXPECT_EQ(v.options->getFloat(c.key), c.validated) << narrow(c.key) << " " << c.requested;
    }
    // 20 is cut to 16 and 2 is raised to 4; -1 means not set and shows the default, 11.
    for (const auto& [requested, validated] : {std::pair{20, 16}, std::pair{2, 4}, std::pair{-1, 11}}) {
        // The init-capture makes a plain copy, because C++17 does not let a lambda capture a
        // structured binding directly.
        const ValidatedOptions v = validateOptions(FBX, [requested = requested](mox::AttributeMapBuilder& b) {
            if (requested >= 0)
                b.setInt(L"maxAtlasDim", requested);
        });
        EXPECT_EQ(v.options->getInt(L"maxAtlasDim"), validated) << requested;
    }
}

TEST(FBXOptions, NamesKeepTheirKindsAndLoseInTextModeWhatTextCannotCarry) {
    StartedCodecs started;
    FBXNamePreparator names;
    struct Case {
        std::wstring name;
        moxx::NamePreparator::Entity entity;
        bool textMode;
        std::wstring legal;
    };
    // An empty name becomes a word chosen by entity kind. In text mode the percent sign, quotes,
    // apostrophe and tab each turn into one underscore while spaces stay, but a file name keeps
    // its percent sign.
    for (const Case& c : {Case{L"", moxx::NamePreparator::ENTITY_MESH, false, L"mesh"},
                          Case{L"", moxx::NamePreparator::ENTITY_GROUP, false, L"node"},
                          Case{L"", moxx::NamePreparator::ENTITY_SHAPE, true, L"shape"},
                          Case{L"50%", moxx::NamePreparator::ENTITY_GROUP, false, L"50%"},
                          Case{L"50%", moxx::NamePreparator::ENTITY_GROUP, true, L"50_"},
                          Case{L"it's \"x\"\ty", moxx::NamePreparator::ENTITY_MATERIAL, true, L"it_s _x__y"},
                          Case{L"50%.fbx", moxx::NamePreparator::ENTITY_FILE, true, L"50%.fbx"}}) {
        // The preparator is shared by all cases and keeps its mode between calls, so the mode is
        // set before each name.
        names.setTextMode(c.textMode);
        // legalize changes its argument in place; the copy leaves the original for the failure
        // message.
        std::wstring name = c.name;
        names.legalize(name, c.entity);
        EXPECT_EQ(name, c.legal) << narrow(c.name) << " " << c.textMode;
    }
}

} // namespace
