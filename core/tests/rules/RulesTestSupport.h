#pragma once

#include "rules/ClassInfo.h"
#include "rules/LBC.h"
#include "rules/LBCLinker.h"
#include "testsupport/LBCAssembler.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Shared helpers of the compiled-rule tests: every file comes from the rule assembler.
namespace rulestest {

inline std::string asString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::unique_ptr<ClassInfo> readClass(const std::vector<std::uint8_t>& bytes) {
    std::istringstream in(asString(bytes));
    return std::make_unique<ClassInfo>(in);
}

inline std::unique_ptr<ClassInfo> readClass(const std::string& text) {
    return readClass(testsupport::lbc::assemble(text));
}

inline std::shared_ptr<LBC> link(const std::vector<std::uint8_t>& bytes) {
    std::istringstream in(asString(bytes));
    return decodeLBC(in);
}

inline std::shared_ptr<LBC> link(const std::string& text) {
    return link(testsupport::lbc::assemble(text));
}

// The message of the std::exception that f throws ("" when it throws nothing).
template <typename F> std::string failureOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The entry at a pool index, or null.
inline const LBC::CPEntry* entryAt(const LBC& lbc, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < lbc.entries.size()
               ? lbc.entries[static_cast<std::size_t>(index)]
               : nullptr;
}

// Runs f with standard error captured and returns what it wrote.
template <typename F> std::string stderrOf(F&& f) {
    testing::internal::CaptureStderr();
    try {
        f();
    } catch (...) {
        testing::internal::GetCapturedStderr();
        throw;
    }
    return testing::internal::GetCapturedStderr();
}

} // namespace rulestest
