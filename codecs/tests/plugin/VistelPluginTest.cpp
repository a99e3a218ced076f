// The web scene encoder of the real plug-in through mox::generate: two layers of textured
// footprints with rule reports, JPEG files read through the adaptors plug-in, the scene judged by
// Python's json, gzip, struct and GDAL.

#include "CodecsTestSupport.h"
#include "VistelOutput.h"

#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "moxx/URIUtils.h"

#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

namespace {

using namespace codecstest;
using vistelt::SceneOutput;
using Json = nlohmann::ordered_json;

const wchar_t* const SCENE = L"com.vorn.mox.codecs.VistelEncoder";
// The type descriptor of a string parameter, spliced into the report signatures below: S + "D"
// takes a key and a double, S + "Z" a key and a boolean.
const std::string S = "Ljava/lang/String;";

// Lot reports area.roof (2.5) and area.wall (1.5) and the flag done, then stays the one leaf.
const std::string REPORT_RULES = "class T\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\n"
                                 "method Lot ()V\n  is-rule\n  code\n"
                                 "    ldc \"area.roof\"\n    ldc2_w 2.5\n    invokestatic builtin:report(" +
                                 S +
                                 "D)V\n"
                                 "    ldc \"area.wall\"\n    ldc2_w 1.5\n    invokestatic builtin:report(" +
                                 S +
                                 "D)V\n"
                                 "    ldc \"done\"\n    iconst_1\n    invokestatic builtin:report(" +
                                 S +
                                 "Z)V\n"
                                 "    return\n  end\nend\n";

// Runs one subcommand of the checker script. The arguments are pasted in unquoted so that several
// can be passed, which leaves callers to quote paths themselves. Standard error is merged into the
// output, so a Python traceback appears in the failure message.
testsupport::CommandResult python(const std::string& arguments) {
    return testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                   testsupport::shellQuote(MOX_CODECS_TEST_DATA "/vistel_check.py") + " " + arguments +
                                   " 2>&1");
}

// Binary mode keeps the bytes free of newline translation, which matters for the comparison with
// decoded JPEG data. A file that cannot be opened gives an empty string.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects six bits per character and emits a byte whenever eight or more are waiting. For "TWFu",
// T (19) and W (22) give 19 * 64 + 22 = 1238 with 12 bits waiting; 1238 >> 4 is 77, the letter M,
// and four bits stay for the next byte.
std::string decodeBase64(const std::string& text) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(alphabet, c);
        // Padding ends the data, and so does a character outside the alphabet; the bytes decoded
        // up to there are returned and leftover bits are dropped.
        if (c == '=' || at == nullptr)
            break;
        // Old bits run off the top of the 32-bit value without harm: at most 12 bits are waiting
        // at a time, and the mask below keeps just the eight wanted.
        bits = (bits << 6) | static_cast<std::uint32_t>(at - alphabet);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

// The plug-ins, JPEG files written by GDAL and a rule served from memory.
class Scene {
public:
    // Prepares what the runs share: two square JPEG files, the assembled rule and a resolve map
    // from plain keys such as "small.jpg" to URIs. The sizes matter to the tests: 1024 is expected
    // unchanged in the scene, while 4096 is expected back as 2048.
    Scene() : library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR}), rule(testsupport::lbc::assemble(REPORT_RULES)) {
        for (const auto& [name, size] : std::vector<std::pair<std::string, int>>{{"small", 1024}, {"big", 4096}}) {
            const auto path = folder.path() / (name + ".jpg");
            const auto made = python("jpeg " + std::to_string(size) + " " + std::to_string(size) + " " +
                                     testsupport::shellQuote(path.string()));
            // Only an expectation, as a constructor cannot use the fatal ASSERT macros; a failed
            // JPEG shows here first and later wherever its texture is used.
            EXPECT_EQ(made.exitCode, 0) << made.output;
            entries.emplace_back(
                util::StringUtils::fromUTF8(name + ".jpg"),
                moxx::URIUtils::createFileURI(util::StringUtils::toOSWide(path.string()))->getWideString());
        }
        // The URI is made from the address and size of the buffer in rule, a member that is not
        // modified afterwards, so the bytes stay in place as long as the Scene does.
        entries.emplace_back(L"rules.lbc",
                             moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc")->getWideString());
        map = makeResolveMap(entries);
    }

    // One quad per texture key, each in the layer of its entry.
    std::string run(const std::vector<std::pair<std::wstring, std::wstring>>& lots,
                    const std::function<void(mox::AttributeMapBuilder&)>& set, std::int32_t workers,
                    SceneOutput& output) {
        // attributes and shapes own the objects, raw only lists the shape pointers in the form
        // generate takes. The owners must stay alive until generate has returned.
        std::vector<MapPtr> attributes;
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        for (std::size_t i = 0; i < lots.size(); ++i) {
            // Lot i covers x from 2i to 2i + 1, leaving a gap of one unit between neighbours. Lot
            // 1 thus spans 2 to 3, the numbers the extent checks rely on.
            const double x = 2.0 * static_cast<double>(i);
            // A unit square on the ground plane y = 0, its four corners given as x, y, z triples:
            // 12 numbers for one face of four indices.
            const double coords[] = {x, 0, 0, x, 0, 1, x + 1, 0, 1, x + 1, 0, 0};
            const std::uint32_t indices[] = {0, 1, 2, 3};
            const std::uint32_t counts[] = {4};
            const double uvs[] = {0, 0, 0, 1, 1, 1, 1, 0};
            mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
            EXPECT_EQ(builder->setGeometry(coords, 12, indices, 4, counts, 1, nullptr, 0), mox::STATUS_OK);
            EXPECT_EQ(builder->setUVs(uvs, 8, indices, 4, counts, 1, 0), mox::STATUS_OK);
            const wchar_t* keys[] = {lots[i].second.c_str()};
            // Through the host's cache: the lots share one texture, as one decode.
            EXPECT_EQ(builder->resolveTextures(keys, 1, nullptr, 1, map.get(), cache.get()), mox::STATUS_OK);
            BuilderPtr a(mox::AttributeMapBuilder::create());
            // The layer is picked by UID on each lot, and these UIDs match the layerUID option set
            // further down. The name is left empty here; the scene is expected to show the names
            // from the options.
            a->setString(L"/enc/layerUID", lots[i].first.c_str());
            a->setString(L"/enc/layerName", L"");
            a->setString(L"/enc/com.vorn.mox.codecs.VistelEncoder/elevationMode", L"relativeToGround");
            attributes.emplace_back(a->createAttributeMap());
            const std::wstring name = L"lot" + std::to_wstring(i);
            // The rule file is named by its key in the resolve map, not by its URI, so the same
            // map has to be passed along.
            builder->setAttributes(L"rules.lbc", L"Lot", 0, name.c_str(), attributes.back().get(), map.get());
            shapes.emplace_back(builder->createInitialShapeAndReset());
            builder->destroy();
            raw.push_back(shapes.back().get());
        }
        BuilderPtr requested(mox::AttributeMapBuilder::create());
        const wchar_t* uids[] = {L"L0", L"L1"};
        const wchar_t* names[] = {L"Zero", L"One"};
        // The two arrays are parallel: entry 0 pairs L0 with Zero, entry 1 pairs L1 with One.
        // Options given per layer, such as layerTextureEncoding, need entries in the same order.
        requested->setStringArray(L"layerUID", uids, 2);
        requested->setStringArray(L"layerName", names, 2);
        set(*requested);
        // Built after the caller's function has run, so a test can add options or replace the
        // defaults above.
        const MapPtr requestedMap(requested->createAttributeMap());
        const moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo> info(mox::createEncoderInfo(SCENE));
        // Receives a raw pointer from the call below, which the MapPtr then takes over and
        // releases.
        const mox::AttributeMap* validated = nullptr;
        info->createValidatedOptionsAndStates(requestedMap.get(), &validated);
        const MapPtr options(validated);
        BuilderPtr generateOptions(mox::AttributeMapBuilder::create());
        generateOptions->setInt(L"numberWorkerThreads", workers);
        const MapPtr generateMap(generateOptions->createAttributeMap());
        const wchar_t* ids[] = {SCENE};
        const mox::AttributeMap* optionList[] = {options.get()};
        EXPECT_EQ(mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList, &output, nullptr, nullptr, nullptr,
                                generateMap.get()),
                  mox::STATUS_OK);
        EXPECT_TRUE(output.errors.empty());
        // A missing scene gives an empty string instead of a crash, so callers should check for
        // emptiness before relying on the bytes.
        const SceneOutput::Entity* e = output.entity(L"base_name.tfs");
        return e != nullptr ? e->bytes : std::string();
    }

    std::filesystem::path file(const std::string& name) const { return folder.path() / name; }

    // The checker's verdict on a written scene, with its texture lines.
    std::string check(const std::string& bytes) const {
        // The path is the same on each call, so a later check overwrites the scene of an earlier
        // one.
        const auto path = folder.path() / "scene.tfs";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Python opens it. A named stream would still hold buffered bytes at that
        // point.
        std::ofstream(path, std::ios::binary) << bytes;
        const auto result = python("scene " + testsupport::shellQuote(path.string()));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

private:
    // Declared first and therefore destroyed last, after the cache, the resolve map and the
    // temporary folder. Keep this order when adding members that come from the library.
    Library library;
    testsupport::TempDir folder;
    std::vector<std::uint8_t> rule;
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    ResolveMapPtr map;
    // Belongs to the Scene, not to a single run, so a second run on the same Scene meets textures
    // already resolved by the first.
    moxx::MOXUtils::ObjectPtr<mox::CacheObject> cache{mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT)};
};

// Runs the same lots with 0 and with 4 worker threads and demands identical bytes, then inspects
// the statistics of the first run. The lots alternate between the layers (L0, L1, L0), so grouping
// by layer cannot simply follow the input order.
TEST(VistelPlugin, TwoLayersOfTexturedReportingLotsGiveTheSameSceneForAnyWorkerCount) {
    // Comes before the Scene is made, because its constructor already calls the Python script.
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    Scene scene;
    const std::vector<std::pair<std::wstring, std::wstring>> lots = {
        {L"L0", L"small.jpg"}, {L"L1", L"small.jpg"}, {L"L0", L"small.jpg"}};
    const auto options = [](mox::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); };
    // Each run gets its own output, so the statistics below come from the sequential run alone.
    SceneOutput sequential;
    SceneOutput parallel;
    const std::string bytes = scene.run(lots, options, 0, sequential);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(scene.run(lots, options, 4, parallel), bytes);
    const std::string verdict = scene.check(bytes);
    EXPECT_NE(verdict.find("texture tex_small 1024x1024 JPEG"), std::string::npos) << verdict;

    ASSERT_EQ(sequential.stats.size(), 2u);
    const mox::AttributeMap& geometry = *sequential.stats[0].map;
    EXPECT_EQ(sequential.stats[0].type, mox::CT_GEOMETRY);
    // A single geometry record covers the three input shapes.
    EXPECT_EQ(sequential.stats[0].indices, (std::vector<std::size_t>{0, 1, 2}));
    // Three quads of two triangles each make 6 polygons, in one mesh per lot.
    EXPECT_EQ(geometry.getInt(L"Total Polygons"), 6);
    EXPECT_EQ(geometry.getInt(L"Total Meshes"), 3);
    std::size_t rows = 0;
    const wchar_t* const* materials = geometry.getStringArray(L"Material", &rows);
    ASSERT_EQ(rows, 3u);
    // Each row must end in "(1),": the first match of these four characters has to sit at size -
    // 4, for instance at index 6 in a row of 10 characters.
    for (std::size_t i = 0; i < rows; ++i)
        EXPECT_EQ(std::wstring(materials[i]).find(L"(1),"), std::wstring(materials[i]).size() - 4) << i;
    const mox::AttributeMap& material = *sequential.stats[1].map;
    EXPECT_EQ(sequential.stats[1].type, mox::CT_MATERIAL);
    const std::int32_t materialCount = material.getInt(L"Total Materials");
    std::size_t columns = 0;
    // One column per material, so the array length has to agree with the material count.
    const wchar_t* const* texture = material.getStringArray(L"Texture_0", &columns);
    ASSERT_EQ(columns, static_cast<std::size_t>(materialCount));
    ASSERT_GE(columns, 1u);
    // The first material makes the texture's id; later ones reuse it and name none.
    EXPECT_STREQ(texture[0], L"tex_small");
    for (std::size_t i = 1; i < columns; ++i)
        EXPECT_STREQ(texture[i], L"") << i;
}

// Compression is off, so the bytes are plain JSON and can be parsed here without the Python
// checker.
TEST(VistelPlugin, ReportsAndLayersOfTheScene) {
    Scene scene;
    SceneOutput output;
    const std::string bytes = scene.run(
        {{L"L0", L"small.jpg"}, {L"L1", L"small.jpg"}},
        [](mox::AttributeMapBuilder& b) { b.setBool(L"compression", false); }, 0, output);
    const Json doc = Json::parse(bytes);
    // Unique object keys drop trailing digits first: lot0 is keyed "lot", lot1 then "lot1".
    EXPECT_EQ(doc["objects"]["lot"]["params"]["name"], "lot0");
    EXPECT_EQ(doc["objects"]["lot"]["params"]["layer"], "Zero");
    EXPECT_EQ(doc["objects"]["lot1"]["params"]["layer"], "One");
    // The parent key area sums its children: 2 reports, total 2.5 + 1.5 = 4, average 2, minimum
    // 1.5, maximum 2.5. For area.roof the shares are 1 of 2 reports, 50 percent, and 2.5 of 4,
    // 62.5 percent. The flag done adds nothing to the sums and shows as 1 in the last slot. Since
    // ordered_json keeps insertion order, the order of the keys is compared too.
    EXPECT_EQ(doc["objects"]["lot"]["params"]["reports"],
              Json::parse(R"({"area":[2,100,4,100,2,1.5,2.5,0],"area.roof":[1,50,2.5,62.5,2.5,2.5,2.5,0],
                  "area.wall":[1,50,1.5,37.5,1.5,1.5,1.5,0],"done":[1,100,0,100,0,0,0,1]})"));
    // Each extent is the minimum and maximum corner of the layer's one lot, flat in y.
    EXPECT_EQ(doc["layers"]["Zero"]["params"]["extent"], Json::parse("[[0,0,0],[1,0,1]]"));
    EXPECT_EQ(doc["layers"]["One"]["params"]["extent"], Json::parse("[[2,0,0],[3,0,1]]"));
}

// Both textures ask for their source bytes to be reused. The small one must come back byte for
// byte, while the big one has to be scaled from 4096 to 2048 and so cannot keep its original file.
TEST(VistelPlugin, ReusedSourceBytesUnlessTheTextureIsTooLarge) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    Scene scene;
    SceneOutput output;
    const std::string bytes = scene.run(
        {{L"L0", L"small.jpg"}, {L"L0", L"big.jpg"}},
        [](mox::AttributeMapBuilder& b) {
            b.setBool(L"compression", false);
            // One entry for each of the two layers in the options, although the lots here use only
            // L0.
            const wchar_t* reuse[] = {L"TRY_TO_REUSE_SOURCE", L"TRY_TO_REUSE_SOURCE"};
            b.setStringArray(L"layerTextureEncoding", reuse, 2);
        },
        0, output);
    const Json doc = Json::parse(bytes);
    const std::string prefix = "data:image/jpeg;base64,";
    const std::string small = doc["textures"]["tex_small"]["params"]["uri"];
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. It is fatal because the substr below would otherwise cut at the wrong place.
    ASSERT_EQ(small.rfind(prefix, 0), 0u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole JPEG files.
    EXPECT_TRUE(decodeBase64(small.substr(prefix.size())) == readBytes(scene.file("small.jpg")));
    const std::string big = doc["textures"]["tex_big"]["params"]["uri"];
    EXPECT_FALSE(decodeBase64(big.substr(prefix.size())) == readBytes(scene.file("big.jpg")));
    const std::string verdict = scene.check(bytes);
    // Differing bytes alone would not show why they differ; the size read by the checker confirms
    // the reduction.
    EXPECT_NE(verdict.find("texture tex_big 2048x2048 JPEG"), std::string::npos) << verdict;
}

} // namespace
