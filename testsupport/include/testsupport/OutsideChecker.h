#pragma once

// Tests that let an outside program check our output skip when it is missing, except under
// CI=true: CI installs every checker (scripts/install-deps.sh), so there a missing one fails the
// test instead of hiding it behind a pass.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

inline bool outsideCheckersRequired() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace testsupport

// Ends the test because the checker named in reason is missing: skipped, or failed under CI=true.
#define MOX_SKIP_WITHOUT_CHECKER(reason)                                                                               \
    do {                                                                                                               \
        if (testsupport::outsideCheckersRequired())                                                                    \
            GTEST_FAIL() << reason << " (CI=true needs every outside checker)";                                        \
        else                                                                                                           \
            GTEST_SKIP() << reason;                                                                                    \
    } while (0)
