// Scene layer packages read back by loaders.gl (through the reader the fixture installs): the
// layer loads, and every node, its children, vertex counts, feature ids and attribute values
// are as written.

#include "../plugin/I3SExportSupport.h"
#include "SlpkChecks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using namespace objexport;
using i3sexport::I3SExport;

// The reader's output for the package, or null after failing the test.
nlohmann::json readWithLoadersGL(const fs::path& package) {
    const fs::path reader = MOX_SLPK_READER_DIR;
    // Standard error joins the output, so the message of a failing node process reaches the test
    // log.
    const auto result = testsupport::runCommand("node " + testsupport::shellQuote((reader / "read_slpk.mjs").string()) +
                                                " " + testsupport::shellQuote(package.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The nullptr converts to a JSON null, which the caller tests with is_null. Output that is not
    // valid JSON throws from parse instead.
    return result.exitCode == 0 ? nlohmann::json::parse(result.output) : nullptr;
}

// Looks only for the package folder and does not start node. When it is absent, the reason is
// completed with the first line of npm-failure.txt; if that file is absent too, the text after the
// colon stays empty.
bool loadersGLInstalled(std::string& reason) {
    const fs::path reader = MOX_SLPK_READER_DIR;
    if (fs::exists(reader / "node_modules" / "@loaders.gl" / "i3s"))
        return true;
    std::ifstream in(reader / "npm-failure.txt");
    std::string last;
    std::getline(in, last);
    reason = "loaders.gl not installed: " + last;
    return false;
}

// Each lot reports the string s and the number f, then extrudes its footprint by 2. The attribute
// checks below expect exactly these two values.
const std::string REPORTING_RULES =
    ruleFile("    ldc \"s\"\n    ldc \"text\"\n    invokestatic builtin:report(Ljava/lang/String;Ljava/lang/String;)V\n"
             "    ldc \"f\"\n    ldc2_w 2.5\n    invokestatic builtin:report(Ljava/lang/String;D)V\n"
             "    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n");

TEST(I3SLoadersGL, EveryNodeAsWritten) {
    std::string reason;
    if (!loadersGLInstalled(reason))
        MOX_SKIP_WITHOUT_CHECKER(reason);
    if (!slpktest::haveCheckers())
        MOX_SKIP_WITHOUT_CHECKER("unzip or python3 not available");
    PluginLibrary library;
    I3SExport e(REPORTING_RULES);
    std::vector<Lot> lots;
    // Lays the lots out in rows of four, 3 units apart; i / 4 is an integer division. Lot 6 lands
    // at (3 * 2, 3 * 1) = (6, 3).
    for (int i = 0; i < 12; ++i)
        lots.push_back(quadLot(L"Lot" + std::to_wstring(i), 3.0 * (i % 4), 3.0 * (i / 4)));
    ASSERT_EQ(e.run(lots, [](mox::AttributeMapBuilder& b) { b.setString(L"sceneType", L"Local"); }), mox::STATUS_OK);
    const fs::path package = e.folder.path() / "base_name.slpk";
    // The expected values come from a separate check of the same package, so two independent
    // readings are compared.
    const nlohmann::json written = slpktest::checkPackage(package);
    ASSERT_FALSE(written.is_null());
    const nlohmann::json read = readWithLoadersGL(package);
    ASSERT_FALSE(read.is_null());
    EXPECT_EQ(read["name"], "base_name");
    EXPECT_EQ(read["rootIndex"], written["rootIndex"]);
    // With equal counts, finding each written node below also means that the reader has no extra
    // ones.
    ASSERT_EQ(read["nodes"].size(), written["nodes"].size());
    for (const auto& [id, node] : written["nodes"].items()) {
        SCOPED_TRACE(id);
        const nlohmann::json& loaded = read["nodes"][id];
        EXPECT_EQ(loaded["children"], node["children"]);
        // A node without a vertex count carries no geometry to compare, so only its children are
        // checked.
        if (!node.contains("vertexCount"))
            continue;
        EXPECT_EQ(loaded["vertexCount"], node["vertexCount"]);
        EXPECT_EQ(loaded["featureIds"], node["featureIds"]);
        const std::size_t features = node["featureIds"].size();
        // One value per feature: a node with three features must give "text" three times and 2.5
        // three times.
        EXPECT_EQ(loaded["attributes"]["s"], nlohmann::json(std::vector<std::string>(features, "text")));
        EXPECT_EQ(loaded["attributes"]["f"], nlohmann::json(std::vector<double>(features, 2.5)));
        // Sorted in a copy, so the order in which the reader lists the object ids does not matter;
        // the written feature ids are expected in ascending order.
        std::vector<std::uint64_t> oids = loaded["attributes"]["OID"];
        std::sort(oids.begin(), oids.end());
        EXPECT_EQ(nlohmann::json(oids), node["featureIds"]);
    }
}

} // namespace
