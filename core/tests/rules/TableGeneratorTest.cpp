// The generator of the rule tables refuses data that breaks the tables' rules.
#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path& rulesFolder() {
    static const std::filesystem::path folder = testsupport::lbc::projectFolder() / "core" / "src" / "rules";
    return folder;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        ADD_FAILURE() << "not in the data: " << from;
    else
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(RuleTableGenerator, RefusesBrokenTablesAndWritesNothing) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not installed");
    const std::string data = testsupport::lbc::readText(rulesFolder() / "rule_tables.txt");
    struct Case {
        std::string from, to, message;
    } cases[] = {
        {"\n2 acos: (D)D\n", "\n3 acos: (D)D\n", "ids not consecutive: acos starts at 3, expected 2"},
        {"0 abs: (D)D | (F*)F*", "0 abs: (D)D | (D)D", "builtin key abs(D)D at ids 0 and 1"},
        {"596 _$pop: ()V", "596 _$aaa: ()V", "id 596 (_$aaa): _$ names not in byte order"},
        {"416 uid: ()D", "416 _$uid: ()D", "id 416 (_$uid): only ids 417 and above are _$ names"},
        {"size([D)D 374", "size([D)D 373",
         "alias size([D)D converts to size(Lcom/vorn/rx/FloatArray;)D (id 374), listed as 373"},
        {"size([D)D 374\n", "", "22 aliases, expected 23"},
        {"RoofTypeGable: gable\n", "", "56 enum types, expected 57"},
        {"RoofType: gable, hip, pyramid", "RoofType: gable, hip, hip", "enum type RoofType repeats a value"},
        {"Mode: abs, rel", "Mode: abs, rel, other", "339 enum values, expected 338"},
        {"roof: ({RoofType}D)V", "roof: ({RoofTyp}D)V", "{RoofTyp} is not a listed enum type"},
        {"2 acos: (D)D", "2 acos: (Q)D", "unknown descriptor element 'Q' in (Q)D"},
        {"2 acos: (D)D", "2 acos: (D)", "descriptor (D) ends inside a type"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const auto input = dir.path() / "tables.txt";
        const auto output = dir.path() / "out" / "RuleTables.cpp";
        std::ofstream(input) << replaced(data, c.from, c.to);
        const testsupport::CommandResult result = testsupport::runCommand(
            "python3 " + testsupport::shellQuote((rulesFolder() / "generate_rule_tables.py").string()) + " " +
            testsupport::shellQuote(input.string()) + " " + testsupport::shellQuote(output.string()) + " 2>&1");
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.message;
    }
}

TEST(RuleTableGenerator, WritesTheTablesFromTheData) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not installed");
    testsupport::TempDir dir;
    const auto output = dir.path() / "RuleTables.cpp";
    const testsupport::CommandResult result = testsupport::runCommand(
        "python3 " + testsupport::shellQuote((rulesFolder() / "generate_rule_tables.py").string()) + " " +
        testsupport::shellQuote((rulesFolder() / "rule_tables.txt").string()) + " " +
        testsupport::shellQuote(output.string()) + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string text = testsupport::lbc::readText(output);
    EXPECT_NE(text.find("    {\"size\", \"(Lcom/vorn/rx/FloatArray;)D\"}, // 374\n"), std::string::npos);
    EXPECT_NE(text.find("    {\"_$setStyleSelector\", \"(II)V\"}, // 598\n};"), std::string::npos);
    EXPECT_NE(text.find("    \"_$item([Ljava/lang/String;D)Ljava/lang/String;\",\n};"), std::string::npos);
}
