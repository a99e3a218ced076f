// The scene layer encoder as a host meets it: the shipped core with the plug-in loaded from the
// plug-in paths, options validated through the encoder information, output through the
// callbacks.

#include "I3SExportSupport.h"
#include "SlpkChecks.h"

#include "mox/Generate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace objexport;
using i3sexport::I3SExport;

// Each lot reports (area 2.5) and (kind "lot") and is extruded into a box.
const std::string REPORTING_BOX_RULES = ruleFile(
    "    ldc \"area\"\n    ldc2_w 2.5\n    invokestatic builtin:report(Ljava/lang/String;D)V\n"
    "    ldc \"kind\"\n    ldc \"lot\"\n    invokestatic builtin:report(Ljava/lang/String;Ljava/lang/String;)V\n"
    "    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n");

TEST(I3SExport, APackageThatOutsideReadersAccept) {
    if (!slpktest::haveCheckers())
        MOX_SKIP_WITHOUT_CHECKER("unzip or python3 not available");
    PluginLibrary library;
    I3SExport e;
    ASSERT_EQ(e.run({quadLot(L"Lot1"), quadLot(L"Lot2", 3)},
                    [](mox::AttributeMapBuilder& b) { b.setString(L"sceneType", L"Local"); }),
              mox::STATUS_OK);
    EXPECT_TRUE(e.output.errors.empty());
    EXPECT_EQ(e.output.folderFiles(), std::vector<std::string>{"base_name.slpk"});
    // The count is 1 and not 0 because I3SExport declares tmp before folder: TMPDIR is already
    // private when the output folder is created, so that folder lands inside it.
    EXPECT_EQ(e.tmp.entries(), 1u); // the output folder alone: the temporary archive is gone
    const nlohmann::json summary = slpktest::checkPackage(e.folder.path() / "base_name.slpk");
    // A null summary has no members to index, so the test stops here.
    ASSERT_FALSE(summary.is_null());
    // Two lots, each one feature, in one leaf under the root.
    std::set<std::uint64_t> ids;
    // Features are gathered from nodes without children only, so an inner node that listed ids
    // would not hide their absence from the leaves. The set drops repeats; the ids run from 1, not
    // 0.
    for (const auto& [index, node] : summary["nodes"].items())
        if (node["children"].empty())
            for (const auto& id : node["featureIds"])
                ids.insert(id.get<std::uint64_t>());
    EXPECT_EQ(ids, (std::set<std::uint64_t>{1, 2}));
}

// The entries of a package, gzip members decompressed and UUIDs masked, through Python.
std::string packageEntries(const fs::path& package) {
    // Prints one line per member, its name and its content in hex: a member a.json holding "{}"
    // gives "a.json 7b7d". Lines follow the archive's own order, so comparing two results compares
    // member order too. UUIDs are masked after decompression, as they cannot be matched inside
    // gzip data; the pattern takes lower-case version 4 UUIDs only. The script stands in double
    // quotes for the shell, so it must keep to single quotes and do without dollar signs,
    // backticks and backslashes.
    const auto result = testsupport::runCommand(
        std::string(MOX_SYSTEM_PYTHON) +
        " -c \"import sys, zipfile, gzip, re\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist():\n"
        "    d = z.read(i)\n"
        "    d = gzip.decompress(d) if i.filename.endswith('.gz') else d\n"
        "    d = re.sub(rb'[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}', b'UUID', d)\n"
        "    print(i.filename, d.hex())\n\" " +
        testsupport::shellQuote(package.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST(I3SExport, TexturedAndPlainLotsOnTwoLayersForAnyWorkerCount) {
    if (!slpktest::haveCheckers())
        MOX_SKIP_WITHOUT_CHECKER("unzip or python3 not available");
    PluginLibrary library;
    std::vector<std::string> first;
    // The pass with 0 workers sets the reference in first and the pass with 4 must reproduce it,
    // so the packages may not depend on the order in which threads finish.
    for (const std::int32_t workers : {0, 4}) {
        SCOPED_TRACE(workers);
        I3SExport e(REPORTING_BOX_RULES);
        // The texture lies in the output folder beside the packages, so this test opens the
        // packages by name and does not compare the folder's listing.
        const fs::path texture = e.folder.path() / "tex.jpg";
        const auto made = testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                                  testsupport::shellQuote(MOX_CODECS_TEST_DATA "/vistel_check.py") +
                                                  " jpeg 64 64 " + testsupport::shellQuote(texture.string()) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // Replaces the whole resolve map, so it has to come before run, which hands the map to
        // every shape.
        e.addTexture(texture);
        // Even lots are textured and every third lot goes to layer b, which gives b 17 lots and a
        // 33. Each layer gets both kinds: lots 0 and 3 are the textured and the plain one in b,
        // lots 2 and 1 in a.
        e.textured = [](std::size_t i) { return i % 2 == 0; };
        e.layerOf = [](std::size_t i) { return i % 3 == 0 ? std::wstring(L"b") : std::wstring(L"a"); };
        e.workers = workers;
        std::vector<Lot> lots;
        // Ten lots to a row, 3 apart, so the unit quads do not touch: lot 27 is placed at 21 and
        // 6.
        for (int i = 0; i < 50; ++i)
            lots.push_back(quadLot(L"Lot" + std::to_wstring(i), 3.0 * (i % 10), 3.0 * (i / 10)));
        ASSERT_EQ(e.run(lots,
                        [](mox::AttributeMapBuilder& b) {
                            // Must be off for the "/enc/layerUID" of each lot to choose its layer.
                            b.setBool(L"ignoreLayers", false);
                            // The two arrays pair up by index, and index and name both show in the
                            // file name: "a" at 0 with "Plain" gives base_name_0_Plain.slpk.
                            const wchar_t* uids[] = {L"a", L"b"};
                            const wchar_t* names[] = {L"Plain", L"Mixed"};
                            b.setStringArray(L"layerUID", uids, 2);
                            b.setStringArray(L"layerName", names, 2);
                            b.setString(L"sceneType", L"Local");
                            b.setBool(L"writeLog", true);
                        }),
                  mox::STATUS_OK);
        for (const auto& error : e.output.errors)
            ADD_FAILURE() << codecstest::narrow(error.message);
        // Several statistics may share a type, so only the distinct types are compared.
        std::set<mox::ContentType> types;
        for (const auto& s : e.output.statistics)
            types.insert(s.type);
        EXPECT_EQ(types, (std::set<mox::ContentType>{mox::CT_UNDEFINED, mox::CT_GEOMETRY, mox::CT_TEXTURE}));
        std::vector<std::string> entries;
        for (const char* name : {"base_name_0_Plain.slpk", "base_name_1_Mixed.slpk"}) {
            SCOPED_TRACE(name);
            const nlohmann::json summary = slpktest::checkPackage(e.folder.path() / name);
            ASSERT_FALSE(summary.is_null());
            // Holds for the layer named "Plain" as well, since it has textured lots such as lot 2.
            EXPECT_NE(summary["layerText"].get<std::string>().find("\"baseColorTexture\""), std::string::npos);
            entries.push_back(packageEntries(e.folder.path() / name));
        }
        // Empty on the first pass alone, because each pass stores two strings.
        if (first.empty())
            first = entries;
        else
            EXPECT_EQ(entries, first);
    }
}

TEST(I3SExport, AnUnresolvableRuleFileIsReportedOnceByTheEncoder) {
    PluginLibrary library;
    I3SExport e;
    Lot broken = quadLot(L"Broken");
    // The resolve map has an entry for "rules.lbc" only, so this key leads nowhere.
    broken.ruleFile = L"missing.lbc";
    // The returned status is left unchecked; the test rests on the recorded errors.
    e.run({broken, quadLot(L"Lot2", 3)});
    std::size_t encoderErrors = 0;
    // Counts only messages that name the encoder's own function, so a report of the same shape
    // from elsewhere does not disturb the count. Index 0 is the broken lot; the good one is 1.
    for (const auto& error : e.output.errors)
        if (error.message.find(L"I3SEncoder::encode") != std::wstring::npos) {
            ++encoderErrors;
            EXPECT_EQ(error.index, 0u);
        }
    EXPECT_EQ(encoderErrors, 1u);
}

TEST(I3SExport, CallbacksWithoutOutputAreIllegal) {
    PluginLibrary library;
    I3SExport e;
    // Implements the base callbacks without the file output that the recorder offers, and takes
    // the recorder's place as the third argument of run.
    struct Plain final : testsupport::AcceptingCallbacks<mox::Callbacks> {
    } plain;
    EXPECT_EQ(e.run({quadLot(L"Lot1")}, {}, &plain), mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

TEST(I3SExport, ALayerWithoutFeaturesOpensNothing) {
    PluginLibrary library;
    I3SExport e;
    // Every shape is refused by the layer routing (no layer at all), so no layer draws a feature.
    const mox::Status status = e.run({quadLot(L"Lot1")}, [](mox::AttributeMapBuilder& b) {
        b.setBool(L"ignoreLayers", false);
        b.setStringArray(L"layerUID", nullptr, 0);
    });
    // Refusing the shape does not fail the call: the status stays OK and the reason reaches the
    // host only as an error callback.
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_TRUE(e.output.folderFiles().empty());
    EXPECT_EQ(e.tmp.entries(), 1u);
    // An ASSERT, since the next line reads element 0.
    ASSERT_EQ(e.output.errors.size(), 1u);
    EXPECT_NE(e.output.errors[0].message.find(L"\"layerUID\" is empty"), std::wstring::npos);
}

} // namespace
