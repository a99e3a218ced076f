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
    EXPECT_EQ(e.tmp.entries(), 1u); // the output folder alone: the temporary archive is gone
    const nlohmann::json summary = slpktest::checkPackage(e.folder.path() / "base_name.slpk");
    ASSERT_FALSE(summary.is_null());
    // Two lots, each one feature, in one leaf under the root.
    std::set<std::uint64_t> ids;
    for (const auto& [index, node] : summary["nodes"].items())
        if (node["children"].empty())
            for (const auto& id : node["featureIds"])
                ids.insert(id.get<std::uint64_t>());
    EXPECT_EQ(ids, (std::set<std::uint64_t>{1, 2}));
}

TEST(I3SExport, AnUnresolvableRuleFileIsReportedOnceByTheEncoder) {
    PluginLibrary library;
    I3SExport e;
    Lot broken = quadLot(L"Broken");
    broken.ruleFile = L"missing.lbc";
    e.run({broken, quadLot(L"Lot2", 3)});
    std::size_t encoderErrors = 0;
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
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_TRUE(e.output.folderFiles().empty());
    EXPECT_EQ(e.tmp.entries(), 1u);
    ASSERT_EQ(e.output.errors.size(), 1u);
    EXPECT_NE(e.output.errors[0].message.find(L"\"layerUID\" is empty"), std::wstring::npos);
}

} // namespace
