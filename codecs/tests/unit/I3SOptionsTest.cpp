/*
 * Compares the encoder's description, written out as XML, with a stored file, and checks how the
 * encoder's validation turns requested options into usable ones. The validation tests pass a small
 * setter to a helper, which builds the request, has it validated and hands back two maps: the
 * resulting options and the states of those options. Further helpers turn map entries into
 * standard strings and vectors, so that whole results compare in one expectation. Each test keeps
 * a started library object alive from its first line, before it asks for an encoder info.
 */
#include "EncoderSupport.h"

#include "testsupport/OutsideChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace codecstest;

const wchar_t* const I3S = L"com.vorn.mox.codecs.I3SEncoder";

struct Validated {
    MapPtr options;
    MapPtr states;
};

// Only the keys that the setter writes are in the request, so everything else in the result comes
// from the validator. A status other than OK is recorded without ending the test. The encoder info
// is destroyed before the maps are returned, so callers read them without it.
Validated validate(const std::function<void(mox::AttributeMapBuilder&)>& set) {
    BuilderPtr builder(mox::AttributeMapBuilder::create());
    set(*builder);
    const MapPtr requested(builder->createAttributeMap());
    const mox::EncoderInfo* info = mox::createEncoderInfo(I3S);
    const mox::AttributeMap* options = nullptr;
    const mox::AttributeMap* states = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(requested.get(), &options, &states), mox::STATUS_OK);
    info->destroy();
    return {MapPtr(options), MapPtr(states)};
}

// The marker keeps a key without a string apart from a key holding an empty one.
std::wstring text(const MapPtr& map, const wchar_t* key) {
    const wchar_t* value = map->getString(key);
    return value != nullptr ? value : L"(none)";
}

// A null array gives an empty vector, whatever the count says, so an absent key and an empty array
// look alike to the tests.
std::vector<std::wstring> texts(const MapPtr& map, const wchar_t* key) {
    std::size_t n = 0;
    const wchar_t* const* values = map->getStringArray(key, &n);
    return std::vector<std::wstring>(values, values + (values != nullptr ? n : 0));
}

std::vector<bool> bools(const MapPtr& map, const wchar_t* key) {
    std::size_t n = 0;
    const bool* values = map->getBoolArray(key, &n);
    return std::vector<bool>(values, values + (values != nullptr ? n : 0));
}

// Binary mode keeps line endings as stored, which the byte-for-byte comparison needs. A file that
// can't be opened reads as an empty string and so fails the comparison with the XML.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(I3SOptions, EncoderInformationGolden) {
    StartedCodecs started;
    const mox::EncoderInfo* info = mox::createEncoderInfo(I3S);
    ASSERT_NE(info, nullptr);
    const std::string xml = moxx::MOXUtils::objectToXML(info);
    info->destroy();
    // MOX_CODECS_UPDATE_GOLDEN=1 rewrites the file from the current build.
    const auto path = std::filesystem::path(MOX_CODECS_TEST_DATA) / "I3SEncoderInfo.xml";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // comparison below already reads the new content.
    if (std::getenv("MOX_CODECS_UPDATE_GOLDEN") != nullptr)
        std::ofstream(path, std::ios::binary) << xml;
    EXPECT_EQ(xml, readText(path));
    // These texts are looked for in the fresh XML, so they still guard the content in an update
    // run, where the file has just been made equal to it.
    for (const char* row : {"Vorn Scene Layer Package", "Creates Scene Layer Packages", ".slpk", "layerFeatureGranularity",
                            "FEATURE_PER_LEAF_SHAPE", "Create a global scene", "Layer Settings", "20200"})
        EXPECT_NE(xml.find(row), std::string::npos) << row;
}

// One key is requested at a time. A number must be used up to its end: "4326x" gives the fallback
// 32631 and not 4326, while a leading blank or plus sign is accepted and dropped. Zero, negative
// and too large numbers fall back as well, and so do unknown names, such as "Flat" becoming
// "Global".
TEST(I3SOptions, TheValidatorNormalisesScalars) {
    StartedCodecs started;
    const struct {
        std::wstring key;
        std::wstring requested;
        std::wstring validated;
    } cases[] = {
        {L"sceneWkid", L"4326", L"4326"},         {L"sceneWkid", L"4326x", L"32631"},
        {L"sceneWkid", L"0", L"32631"},           {L"sceneWkid", L"abc", L"32631"},
        {L"sceneWkid", L"99999999999", L"32631"}, {L"sceneWkid", L"-5", L"32631"},
        {L"sceneWkid", L" 4326", L"4326"},        {L"sceneWkid", L"+4326", L"4326"},
        {L"sceneAuth", L"IGNF", L"IGNF"},         {L"sceneAuth", L"EPSG:", L"EPSG"},
        {L"sceneAuth", L"", L"EPSG"},             {L"sceneType", L"Flat", L"Global"},
        {L"sceneType", L"Local", L"Local"},       {L"existingFiles", L"KEEP", L"OVERWRITE"},
        {L"existingFiles", L"SKIP", L"SKIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.key + L"=" + c.requested));
        const Validated v = validate([&](mox::AttributeMapBuilder& b) { b.setString(c.key.c_str(), c.requested.c_str()); });
        EXPECT_EQ(text(v.options, c.key.c_str()), c.validated);
    }
}

// The longest per-layer array sets the length, and the shorter ones are filled up with defaults at
// their end. Three UIDs and one name thus give the names A, Layer, Layer.
TEST(I3SOptions, PerLayerArraysGetOneLength) {
    StartedCodecs started;
    // Per-layer settings count only with this switch set to false; the third block leaves it out
    // on purpose to show the opposite case.
    const auto layers = [](mox::AttributeMapBuilder& b) { b.setBool(L"ignoreLayers", false); };
    {
        const Validated v = validate([&](mox::AttributeMapBuilder& b) {
            layers(b);
            const wchar_t* uids[] = {L"a", L"b", L"c"};
            b.setStringArray(L"layerUID", uids, 3);
            const wchar_t* names[] = {L"A"};
            b.setStringArray(L"layerName", names, 1);
        });
        EXPECT_EQ(texts(v.options, L"layerName"), (std::vector<std::wstring>{L"A", L"Layer", L"Layer"}));
        EXPECT_EQ(bools(v.options, L"layerBackfaceCulling"), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(texts(v.options, L"layerFeatureGranularity"), std::vector<std::wstring>(3, L"FEATURE_PER_SHAPE"));
        // With layers in use, the per-layer arrays take over and the two options for the whole
        // scene are disabled.
        EXPECT_EQ(text(v.states, L"backfaceCulling"), L"DISABLED");
        EXPECT_EQ(text(v.states, L"featureGranularity"), L"DISABLED");
    }
    {
        // Without any requested array the length is one, not zero: a single layer made of
        // defaults.
        const Validated v = validate(layers);
        EXPECT_EQ(texts(v.options, L"layerUID"), std::vector<std::wstring>{L""});
        EXPECT_EQ(texts(v.options, L"layerName"), std::vector<std::wstring>{L"Layer"});
        EXPECT_EQ(bools(v.options, L"layerBackfaceCulling"), std::vector<bool>{false});
        EXPECT_EQ(texts(v.options, L"layerFeatureGranularity"), std::vector<std::wstring>{L"FEATURE_PER_SHAPE"});
    }
    {
        const Validated v = validate([](mox::AttributeMapBuilder& b) {
            const wchar_t* names[] = {L"A"};
            b.setStringArray(L"layerName", names, 1);
        });
        // With the switch left at its default, the requested name is dropped and the options for
        // the whole scene stay enabled.
        EXPECT_TRUE(texts(v.options, L"layerName").empty());
        EXPECT_EQ(text(v.states, L"backfaceCulling"), L"ENABLED");
        EXPECT_EQ(text(v.states, L"featureGranularity"), L"ENABLED");
    }
    {
        // Unknown granularities become the fallback, also where the array is padded.
        const Validated v = validate([&](mox::AttributeMapBuilder& b) {
            layers(b);
            const wchar_t* granularities[] = {L"x", L"FEATURE_PER_LEAF_SHAPE"};
            b.setStringArray(L"layerFeatureGranularity", granularities, 2);
            const wchar_t* uids[] = {L"a", L"b", L"c"};
            b.setStringArray(L"layerUID", uids, 3);
            // Four entries make this the longest array, so the two granularities and the three
            // UIDs both grow to four.
            const bool cullings[] = {true, true, true, true};
            b.setBoolArray(L"layerBackfaceCulling", cullings, 4);
        });
        EXPECT_EQ(texts(v.options, L"layerFeatureGranularity"),
                  (std::vector<std::wstring>{L"FEATURE_PER_SHAPE", L"FEATURE_PER_LEAF_SHAPE", L"FEATURE_PER_SHAPE",
                                             L"FEATURE_PER_SHAPE"}));
        EXPECT_EQ(texts(v.options, L"layerUID").size(), 4u);
        EXPECT_EQ(bools(v.options, L"layerBackfaceCulling"), std::vector<bool>(4, true));
    }
}

} // namespace
