// The scene layer encoder as a host meets it: the shipped core with the plug-in loaded from the
// plug-in paths, options validated through the encoder information, output through the
// callbacks.

#include "OBJExportSupport.h"
#include "SlpkChecks.h"

#include "mox/Generate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace objexport;

const wchar_t* const I3S = L"com.vorn.mox.codecs.I3SEncoder";

// The options as a host passes them: validated, then set once more.
MapPtr i3sOptions(const Options& set) {
    return hostOptions(I3S, set);
}

// A private TMPDIR for the temporary package files of the run.
struct PrivateTmp {
    PrivateTmp() { setenv("TMPDIR", dir.path().c_str(), 1); }
    ~PrivateTmp() { unsetenv("TMPDIR"); }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
    }
    testsupport::TempDir dir;
};

struct I3SExport {
    explicit I3SExport(const std::string& rules = BOX_RULES)
        : ruleBytes(testsupport::lbc::assemble(rules)),
          resolveMap(makeResolveMap(
              {{L"rules.lbc",
                moxx::URIUtils::createMemoryURI(ruleBytes.data(), ruleBytes.size(), L".lbc")->getWideString()}})),
          emptyAttributes(BuilderPtr(mox::AttributeMapBuilder::create())->createAttributeMap()), output(folder.path()) {
    }

    mox::Status run(const std::vector<Lot>& lots, const Options& set = {}, mox::Callbacks* callbacks = nullptr) {
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        for (const Lot& lot : lots) {
            mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
            builder->setGeometry(lot.coords.data(), lot.coords.size(), lot.indices.data(), lot.indices.size(),
                                 lot.counts.data(), lot.counts.size(), nullptr, 0);
            builder->setAttributes(lot.ruleFile.c_str(), L"Lot", 0, lot.name.c_str(), emptyAttributes.get(),
                                   resolveMap.get());
            shapes.emplace_back(builder->createInitialShapeAndReset());
            builder->destroy();
            raw.push_back(shapes.back().get());
        }
        const MapPtr options = i3sOptions(set);
        const wchar_t* ids[] = {I3S};
        const mox::AttributeMap* optionList[] = {options.get()};
        return mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList,
                             callbacks != nullptr ? callbacks : &output, nullptr, nullptr, nullptr, nullptr);
    }

    PrivateTmp tmp;
    testsupport::TempDir folder;
    std::vector<std::uint8_t> ruleBytes;
    ResolveMapPtr resolveMap;
    MapPtr emptyAttributes;
    FileRecorder output;
};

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
