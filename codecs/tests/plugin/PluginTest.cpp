#include "CodecsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

const std::vector<std::wstring> IDS = {L"com.vorn.mox.codecs.MTLDecoder", L"com.vorn.mox.codecs.MTLEncoder",
                                       L"com.vorn.mox.codecs.OBJDecoder", L"com.vorn.mox.codecs.OBJEncoder"};

void expectRegistered(const testsupport::CapturingLogHandler& log) {
    for (const std::wstring& id : IDS)
        EXPECT_TRUE(loggedStart(log, L"    " + id + L" ")) << narrow(id);
}

TEST(CodecsPlugin, LoadsFromItsFolder) {
    testsupport::CapturingLogHandler log;
    Library library({L"" MOX_CODECS_DIR});
    ASSERT_NE(library.handle, nullptr);
    expectRegistered(log);
}

TEST(CodecsPlugin, LoadsFromItsFilePath) {
    testsupport::CapturingLogHandler log;
    Library library({L"" MOX_CODECS_FILE});
    ASSERT_NE(library.handle, nullptr);
    expectRegistered(log);
}

// The defined dynamic symbols of the plug-in file, as readelf lists them.
TEST(CodecsPlugin, ExportsExactlyTheFourEntryPoints) {
    if (!testsupport::haveProgram("readelf"))
        GTEST_SKIP() << "readelf not available";
    const auto result = testsupport::runCommand(
        "readelf --dyn-syms --wide " + testsupport::shellQuote(MOX_CODECS_FILE) +
        " | awk '$7 != \"UND\" && ($5 == \"GLOBAL\" || $5 == \"WEAK\") && $4 != \"SECTION\" {print $8}' | sort");
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "getVersionMajor\ngetVersionMinor\nregisterExtensionFactories\nunregisterExtensionFactories\n");
}

} // namespace
