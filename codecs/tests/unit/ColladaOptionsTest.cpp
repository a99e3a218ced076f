/*
 * Checks the COLLADA encoder options on two separate routes. The first passes requested settings
 * through the validator and compares the resulting values and the enabled or disabled state of
 * dependent options. The second builds an attribute map directly, reads it into a
 * ColladaEncodeState and checks the fields, with no validator in between. Both routes bound
 * numbers and replace unknown texts, but the rules that tie one option to another are expected
 * from the validator alone.
 */
#include "ColladaEncoderSupport.h"

#include "collada/encoder/ColladaEncoderOptions.h"
#include "mox/EncoderInfo.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// Binds the encoder id, so that a test can pass a setter and look at single numbers, which the
// case table with its text values doesn't cover.
ValidatedOptions validate(const std::function<void(mox::AttributeMapBuilder&)>& set) {
    return validateOptions(COLLADA_ENCODER, set);
}

TEST(ColladaOptions, TheValidatorNormalisesAndSwitchesDependentOptions) {
    StartedCodecs started;
    // A case holds its name, the requested settings, the option values expected afterwards and the
    // expected states. An empty list, as in several cases below, means that this side is not
    // pinned by the case.
    const std::vector<ValidationCase> cases = {
        {"per material drops reports",
         [](mox::AttributeMapBuilder& b) {
             b.setString(L"meshGranularity", L"PER_MATERIAL");
             b.setString(L"reportMode", L"PROPAGATE_TO_LEAF");
         },
         {{L"reportMode", L"NONE"}},
         {{L"reportMode", L"DISABLED"}}},
        {"as generated keeps reports",
         [](mox::AttributeMapBuilder& b) {
             b.setString(L"meshGranularity", L"AS_GENERATED");
             b.setString(L"reportMode", L"PROPAGATE_TO_LEAF");
         },
         {{L"reportMode", L"PROPAGATE_TO_LEAF"}},
         {{L"reportMode", L"ENABLED"}}},
        {"memory budget drops the local offset",
         [](mox::AttributeMapBuilder& b) { b.setString(L"localOffset", L"MODEL_CENTROID"); },
         {{L"localOffset", L"NONE"}, {L"fileGranularity", L"MEMORY_BUDGET"}},
         {{L"localOffset", L"DISABLED"}, {L"memoryBudget", L"ENABLED"}}},
        {"start shape keeps it",
         [](mox::AttributeMapBuilder& b) {
             // This is the counterpart of the case above: with START_SHAPE the centroid survives
             // and the memory budget is switched off instead. The two options are therefore
             // enabled in turn, depending on the file granularity.
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"localOffset", L"MODEL_CENTROID");
         },
         {{L"localOffset", L"MODEL_CENTROID"}},
         {{L"localOffset", L"ENABLED"}, {L"memoryBudget", L"DISABLED"}}},
        {"unknown texts",
         [](mox::AttributeMapBuilder& b) {
             // All four texts are unknown and fall back one by one without failing the validation.
             // vertexIndexing and existingFiles are not set here, so their expected values are
             // plain defaults. reportMode ends up disabled although it wasn't touched, because
             // meshGranularity falls back to INSTANCED and not to AS_GENERATED.
             b.setString(L"colladaVersion", L"COLLADA_2");
             b.setString(L"meshGranularity", L"bogus");
             b.setString(L"textureCoordinates", L"bogus");
             b.setString(L"facesWithHoles", L"bogus");
         },
         {{L"colladaVersion", L"COLLADA_1_4_1"},
          {L"meshGranularity", L"INSTANCED"},
          {L"textureCoordinates", L"ALL"},
          {L"facesWithHoles", L"PASS"},
          {L"vertexIndexing", L"INDEXED"},
          {L"existingFiles", L"OVERWRITE"}},
         {{L"reportMode", L"DISABLED"}}},
        {"no normals, no coordinates, no merging",
         [](mox::AttributeMapBuilder& b) {
             // Four switches are set at once, and the six states are checked together. A failure
             // here names the option with the wrong state, but not which of the four switches
             // should have caused it.
             b.setString(L"vertexNormals", L"NONE");
             b.setString(L"textureCoordinates", L"NONE");
             b.setBool(L"mergeVertices", false);
             b.setBool(L"triangulateMeshes", true);
         },
         {},
         {{L"mergeNormals", L"DISABLED"},
          {L"mergeTexcoords", L"DISABLED"},
          {L"vertexPrecision", L"DISABLED"},
          {L"normalPrecision", L"DISABLED"},
          {L"texcoordPrecision", L"DISABLED"},
          {L"facesWithHoles", L"DISABLED"}}},
        {"materials off",
         [](mox::AttributeMapBuilder& b) {
             // Atlases are requested explicitly, yet the option has to end up disabled: switching
             // materials off outranks the request and takes the two atlas details with it.
             b.setBool(L"includeMaterials", false);
             b.setBool(L"createTextureAtlases", true);
         },
         {},
         {{L"collectTextures", L"DISABLED"},
          {L"createTextureAtlases", L"DISABLED"},
          {L"maxAtlasDim", L"DISABLED"},
          {L"atlasAddWrapBorder", L"DISABLED"}}},
        {"atlases on",
         [](mox::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", true); },
         {},
         {{L"maxAtlasDim", L"ENABLED"}, {L"atlasAddWrapBorder", L"ENABLED"}, {L"createTextureAtlases", L"ENABLED"}}},
        {"base name legalised",
         [](mox::AttributeMapBuilder& b) { b.setString(L"baseName", L"a:b?"); },
         {{L"baseName", L"a_b_"}},
         {}},
        // "" + ".dae" legalises to "_dae": the suffix would not survive, so the validator leaves
        // the request as it came.
        {"base name left out",
         [](mox::AttributeMapBuilder& b) { b.setString(L"baseName", L""); },
         {{L"baseName", L""}},
         {}},
    };
    expectValidated(COLLADA_ENCODER, cases);
    // The atlas size is an exponent-free plain bound from 4 to 16: 20 comes down to 16, 2 goes up
    // to 4, and 11 stays 11, so values inside the range are not rounded to a power of two.
    for (const auto& [requested, validated] : {std::pair{20, 16}, std::pair{2, 4}, std::pair{11, 11}}) {
        // The init capture copies the structured binding into a variable of the lambda, since
        // C++17 does not allow a binding to be captured by its name.
        const ValidatedOptions v =
            validate([requested = requested](mox::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", requested); });
        EXPECT_EQ(v.options->getInt(L"maxAtlasDim"), validated) << requested;
    }
    // One request covers both ends of the precision range: 0 is raised to 0.00001 and 7 is lowered
    // to 1.
    const ValidatedOptions precision = validate([](mox::AttributeMapBuilder& b) {
        b.setFloat(L"vertexPrecision", 0);
        b.setFloat(L"texcoordPrecision", 7);
    });
    // Exact comparison of doubles works here because the result is expected to be the bound
    // itself, not a value computed from it.
    EXPECT_EQ(precision.options->getFloat(L"vertexPrecision"), 0.00001);
    EXPECT_EQ(precision.options->getFloat(L"texcoordPrecision"), 1.0);
}

// The encoder reads any map, also one no validator saw: clamps, fallbacks and ignored shapes of
// values.
TEST(ColladaOptions, ReadingClampsAndFallsBack) {
    // The setter fills the builder before the map is made, and the check sees the state after
    // reading. Keeping both in the table lets each case look at different fields of the state.
    struct Case {
        const char* name;
        std::function<void(mox::AttributeMapBuilder&)> set;
        std::function<void(const ColladaEncodeState&)> check;
    };
    const std::vector<Case> cases = {
        {"atlas 20", [](auto& b) { b.setInt(L"maxAtlasDim", 20); },
         [](const ColladaEncodeState& s) { EXPECT_EQ(s.maxAtlasDim, 16); }},
        {"atlas 2", [](auto& b) { b.setInt(L"maxAtlasDim", 2); },
         [](const ColladaEncodeState& s) { EXPECT_EQ(s.maxAtlasDim, 4); }},
        {"scale 0", [](auto& b) { b.setFloat(L"globalScalingFactor", 0); },
         [](const ColladaEncodeState& s) { EXPECT_EQ(s.globalScalingFactor, 0.00001); }},
        {"scale 50000", [](auto& b) { b.setFloat(L"globalScalingFactor", 50000); },
         [](const ColladaEncodeState& s) { EXPECT_EQ(s.globalScalingFactor, 10000.0); }},
        {"offset of two values",
         [](auto& b) {
             // An array of the wrong length is dropped as a whole: the offset stays 0, 0, 0 and
             // does not become 5, 6, 0.
             const double two[] = {5, 6};
             b.setFloatArray(L"globalOffset", two, 2);
         },
         [](const ColladaEncodeState& s) {
             EXPECT_EQ(s.globalOffset, (std::array<double, 3>{0, 0, 0}));
         }},
        {"offset of three values",
         [](auto& b) {
             const double three[] = {5, 6, 7};
             b.setFloatArray(L"globalOffset", three, 3);
         },
         [](const ColladaEncodeState& s) {
             EXPECT_EQ(s.globalOffset, (std::array<double, 3>{5, 6, 7}));
         }},
        {"unknown version", [](auto& b) { b.setString(L"colladaVersion", L"1.5"); },
         [](const ColladaEncodeState& s) { EXPECT_EQ(s.colladaVersion, ColladaEncodeState::COLLADA_1_4_1); }},
        {"unvalidated centroid under memory budget", [](auto& b) { b.setString(L"localOffset", L"MODEL_CENTROID"); },
         [](const ColladaEncodeState& s) {
             // The validator would have turned this local offset into NONE. Reading keeps both
             // settings as they come, so code that works on the state can meet this combination.
             EXPECT_EQ(s.localOffset, 1);
             EXPECT_EQ(s.fileGranularity, 0);
         }},
        {"skip and texts",
         [](auto& b) {
             b.setString(L"existingFiles", L"SKIP");
             // The text is wide in the map and UTF-8 in the state: the single character U+00FC
             // becomes the two bytes C3 BC.
             b.setString(L"author", L"J\u00fcrg");
             // A negative budget is handed on unchanged, unlike the atlas size and the scaling
             // factor, which are bounded on reading.
             b.setInt(L"memoryBudget", -3);
         },
         [](const ColladaEncodeState& s) {
             EXPECT_TRUE(s.skipExistingFiles);
             EXPECT_EQ(s.author, "J\xc3\xbcrg");
             EXPECT_EQ(s.memoryBudget, -3);
         }},
        {"nothing set", [](auto&) {},
         [](const ColladaEncodeState& s) {
             // These are the values that follow from an empty map. A change of a default shows up
             // here first, even when the validator's cases still pass.
             EXPECT_EQ(s.meshGranularity, 2);
             EXPECT_EQ(s.textureCoordinates, 2);
             EXPECT_EQ(s.memoryBudget, 500);
             EXPECT_EQ(s.baseName, L"base_name");
             EXPECT_EQ(s.texcoordPrecision, 0.0001);
             EXPECT_FALSE(s.skipExistingFiles);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuilderPtr builder(mox::AttributeMapBuilder::create());
        c.set(*builder);
        const MapPtr options(builder->createAttributeMap());
        // A new state for each case keeps values read for an earlier case from hiding an option
        // that was not written this time.
        ColladaEncodeState state;
        colladaoptions::readOptions(options.get(), state);
        c.check(state);
    }
}

} // namespace
