#include "ColladaCheckers.h"
#include "OBJExportSupport.h"

// COLLADA exports through mox::generate with the real plug-in: the harness of the OBJ export
// tests with the COLLADA encoder, every document checked by the outside readers.

namespace {

using namespace objexport;
using nlohmann::json;

class ColladaExport : public OBJExport {
public:
    explicit ColladaExport(const std::string& rules = BOX_RULES)
        : OBJExport(rules, L"com.vorn.mox.codecs.ColladaEncoder") {}
    json check(const std::string& name) const { return expectReadableCollada(folderPath() / name); }
};

std::size_t placedFaces(const fs::path& file) {
    std::size_t faces = 0;
    for (const std::size_t n : assimpView(file).facesPerInstance)
        faces += n;
    return faces;
}

// Everything in one document, written by finish; the box's six faces per lot.
TEST(ColladaExport, DefaultsWriteOneDocumentAtFinish) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    ColladaExport e;
    ASSERT_EQ(e.run({quadLot(L"a"), quadLot(L"b", 3)}), mox::STATUS_OK);
    EXPECT_TRUE(e.output.errors.empty());
    ASSERT_GE(e.output.filesAtProgress.size(), 1u);
    EXPECT_TRUE(e.output.filesAtProgress[0].empty());
    ASSERT_EQ(e.files(), std::vector<std::string>{"base_name_0.dae"});
    const json view = e.check("base_name_0.dae");
    EXPECT_EQ(view["sceneName"], "scene_base_name_0");
    EXPECT_EQ(placedFaces(e.folderPath() / "base_name_0.dae"), 12u);
    EXPECT_TRUE(e.output.statistics.empty());
}

// One document per initial shape, written while encoding; two shapes of one name get two files,
// and finish writes nothing more.
TEST(ColladaExport, StartShapeWritesADocumentPerShape) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    ColladaExport e;
    ASSERT_EQ(e.run({quadLot(L"lot"), quadLot(L"lot", 3)},
                    [](mox::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
              mox::STATUS_OK);
    ASSERT_GE(e.output.filesAtProgress.size(), 1u);
    EXPECT_EQ(e.output.filesAtProgress[0], std::vector<std::string>{"base_name_lot.dae"});
    ASSERT_EQ(e.files(), (std::vector<std::string>{"base_name_lot.dae", "base_name_lot_1.dae"}));
    for (const std::string& name : e.files()) {
        EXPECT_EQ(e.check(name)["sceneName"], "scene_base_name_lot");
        EXPECT_EQ(placedFaces(e.folderPath() / name), 6u);
    }
}

// A start rule that removes its shape leaves no leaf: nothing of that lot is written, and an
// export of such lots alone writes no document.
TEST(ColladaExport, ALotWithoutLeavesWritesNothing) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    const std::string removing = ruleFile("    invokestatic builtin:NIL()V\n");
    for (const wchar_t* granularity : {L"START_SHAPE", L"MEMORY_BUDGET"}) {
        SCOPED_TRACE(narrow(granularity));
        ColladaExport e(removing);
        ASSERT_EQ(e.run({quadLot(L"a"), quadLot(L"b", 3)},
                        [&](mox::AttributeMapBuilder& b) { b.setString(L"fileGranularity", granularity); }),
                  mox::STATUS_OK);
        EXPECT_TRUE(e.output.errors.empty());
        EXPECT_TRUE(e.files().empty());
    }
}

// A budget of one megabyte is reached by each large lot: a document per lot, numbered on; over an
// existing first file SKIP warns and still counts it.
TEST(ColladaExport, TheMemoryBudgetSplitsAndSkippingCounts) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        testsupport::CapturingLogHandler log;
        ColladaExport e(FOOTPRINT_RULES);
        if (skip)
            std::ofstream(e.folderPath() / "base_name_0.dae") << "keep\n";
        ASSERT_EQ(e.run({gridLot(L"a", 60), gridLot(L"b", 60)},
                        [&](mox::AttributeMapBuilder& b) {
                            b.setInt(L"memoryBudget", 1);
                            if (skip)
                                b.setString(L"existingFiles", L"SKIP");
                        }),
                  mox::STATUS_OK);
        ASSERT_GE(e.output.filesAtProgress.size(), 1u);
        EXPECT_EQ(e.output.filesAtProgress[0], std::vector<std::string>{"base_name_0.dae"});
        ASSERT_EQ(e.files(), (std::vector<std::string>{"base_name_0.dae", "base_name_1.dae"}));
        EXPECT_EQ(logged(log, L"Encoder 'com.vorn.mox.codecs.ColladaEncoder' : must not override, skipping write "
                              L"operation of 'base_name_0.dae'."),
                  skip);
        if (!skip) {
            EXPECT_EQ(placedFaces(e.folderPath() / "base_name_0.dae"), 3600u);
        }
        EXPECT_EQ(e.check("base_name_1.dae")["sceneName"], "scene_base_name_1");
        EXPECT_EQ(placedFaces(e.folderPath() / "base_name_1.dae"), 3600u);
    }
}

// An unresolvable rule file: with "errorFallback" the host hears of it and the footprint stands
// in; false lets the failure leave the encoder and that lot stays out.
TEST(ColladaExport, AFailedShapeFallsBackToItsFootprintUnlessForbidden) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        ColladaExport e;
        Lot missing = quadLot(L"missing");
        missing.ruleFile = L"nowhere.lbc";
        const mox::Status status = e.run({missing, quadLot(L"good", 3)},
                                         [&](mox::AttributeMapBuilder& b) { b.setBool(L"errorFallback", fallback); });
        EXPECT_EQ(status, fallback ? mox::STATUS_OK : mox::STATUS_NOT_ALL_IS_GENERATED);
        ASSERT_EQ(e.output.errors.size(), 1u);
        EXPECT_EQ(e.output.errors[0].index, 0u);
        if (fallback) {
            EXPECT_EQ(e.output.errors[0].message.rfind(L"ColladaEncoder::encode failed", 0), 0u)
                << narrow(e.output.errors[0].message);
        }
        ASSERT_EQ(e.files(), std::vector<std::string>{"base_name_0.dae"});
        e.check("base_name_0.dae");
        // The good box's six faces, and the footprint's one when it stands in.
        EXPECT_EQ(placedFaces(e.folderPath() / "base_name_0.dae"), fallback ? 7u : 6u);
    }
}

// writeLog hands the statistics of both halves to the host, for the shapes of the document.
TEST(ColladaExport, WriteLogStatisticsReachTheHost) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    ColladaExport e;
    ASSERT_EQ(
        e.run({quadLot(L"a"), quadLot(L"b", 3)}, [](mox::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }),
        mox::STATUS_OK);
    e.check("base_name_0.dae");
    std::vector<mox::ContentType> types;
    for (const auto& s : e.output.statistics)
        types.push_back(s.type);
    // The preparator's own reports come first; the document's materials, then its geometry.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[types.size() - 2], mox::CT_MATERIAL);
    EXPECT_EQ(types.back(), mox::CT_GEOMETRY);
    const auto& geometry = e.output.statistics.back();
    EXPECT_EQ(geometry.indices, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(geometry.map->getInt(L"Total Polygons"), 12);
    EXPECT_EQ(e.output.statistics[types.size() - 2].map->getInt(L"Total Materials"), 1);
}

// The validator would drop MODEL_CENTROID under MEMORY_BUDGET; given the map as it is, the
// encoder centres the model.
TEST(ColladaExport, AnUnvalidatedCentroidStillMovesTheModel) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    ColladaExport e;
    ASSERT_EQ(e.run({quadLot(L"a", 10, 20)},
                    [](mox::AttributeMapBuilder& b) { b.setString(L"localOffset", L"MODEL_CENTROID"); }),
              mox::STATUS_OK);
    const AssimpView view = assimpView(e.folderPath() / "base_name_0.dae");
    ASSERT_EQ(view.min.size(), 3u);
    ASSERT_EQ(view.max.size(), 3u);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(view.min[a], -view.max[a], 1e-9) << a;
    EXPECT_NEAR(view.max[1], 1.0, 1e-9);
}

// Reports of the start rule reach the leaf's node under PROPAGATE_TO_LEAF, and only there.
TEST(ColladaExport, ReportsPropagateToTheLeavesNodes) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    PluginLibrary library;
    const std::string S = "Ljava/lang/String;";
    const std::string rules = ruleFile("    ldc \"h\"\n    ldc2_w 2.0\n    invokestatic builtin:report(" + S +
                                       "D)V\n    ldc \"s\"\n    ldc \"a<b\"\n    invokestatic builtin:report(" + S + S +
                                       ")V\n    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n");
    for (const wchar_t* mode : {L"PROPAGATE_TO_LEAF", L"NONE"}) {
        SCOPED_TRACE(narrow(mode));
        ColladaExport e(rules);
        ASSERT_EQ(e.run({quadLot(L"a")},
                        [&](mox::AttributeMapBuilder& b) {
                            b.setString(L"meshGranularity", L"AS_GENERATED");
                            b.setString(L"reportMode", mode);
                        }),
                  mox::STATUS_OK);
        const json view = e.check("base_name_0.dae");
        ASSERT_EQ(view["nodes"].size(), 1u);
        const json expected = std::wstring(mode) == L"NONE" ? json::array() : json::array({{"h", "2"}, {"s", "a<b"}});
        EXPECT_EQ(view["nodes"][0]["reports"], expected);
    }
}

} // namespace
