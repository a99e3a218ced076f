// The dispatcher generator, run by python3 on the real tables and on broken copies of the family
// table (check_dispatch_generator.py beside this file says what it checks).
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(DispatchGenerator, CoversEveryIdAndRefusesBrokenFamilyTables) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 is not installed");
    const fs::path here = fs::path(MOX_TEST_SOURCE_DIR);
    const fs::path source = here.parent_path().parent_path() / "src";
    ASSERT_TRUE(fs::exists(source / "vm" / "generate_dispatch.py")) << source;
    const std::string command = "python3 " + testsupport::shellQuote((here / "check_dispatch_generator.py").string()) +
                                " " + testsupport::shellQuote((source / "vm" / "generate_dispatch.py").string()) + " " +
                                testsupport::shellQuote((source / "rules" / "rule_tables.txt").string()) + " " +
                                testsupport::shellQuote((source / "vm" / "builtin_families.txt").string());
    const testsupport::CommandResult result = testsupport::runCommand(command);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

} // namespace
