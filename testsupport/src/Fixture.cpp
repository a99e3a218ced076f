/*
 * Returns the path that the build sets in MOX_TEST_FIXTURE_PATH.
 */
#include "testsupport/Fixture.h"

namespace testsupport {

const char* fixtureLibraryPath() {
    return MOX_TEST_FIXTURE_PATH;
}

} // namespace testsupport
