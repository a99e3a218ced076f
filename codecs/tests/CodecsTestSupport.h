#pragma once

// The codec test helpers with the core started per test, for the programs that load the real
// plug-in.

#include "CodecsTestCommon.h"

#include "testsupport/StartedLibrary.h"

#include <string>
#include <vector>

namespace codecstest {

// Starts the core with the given plug-in paths. Every test case runs in its own process.
struct Library : testsupport::StartedLibrary {
    explicit Library(const std::vector<std::wstring>& paths = {}, mox::LogLevel level = mox::LOG_INFO)
        : StartedLibrary(paths, level) {}
};

} // namespace codecstest
