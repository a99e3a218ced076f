#pragma once

// Scene layer packages judged by programs other than ours: unzip tests the archive, and
// check_slpk.py (zipfile, gzip, struct, strict json) reads every entry, buffer and box.

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace slpktest {

inline bool haveCheckers() {
    return testsupport::haveProgram("unzip") && testsupport::haveProgram("python3");
}

// The summary check_slpk.py prints for the package (or loose folder); a failing check fails
// the calling test with the checker's messages and gives null.
inline nlohmann::json checkPackage(const std::filesystem::path& path) {
    const std::string quoted = testsupport::shellQuote(path.string());
    if (!std::filesystem::is_directory(path)) {
        const auto unzip = testsupport::runCommand("unzip -t " + quoted + " 2>&1");
        EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    }
    const auto result = testsupport::runCommand(
        std::string(MOX_SYSTEM_PYTHON) + " " +
        testsupport::shellQuote(std::string(MOX_CODECS_TEST_DATA) + "/check_slpk.py") + " " + quoted + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    if (result.exitCode != 0)
        return nullptr;
    return nlohmann::json::parse(result.output);
}

} // namespace slpktest
