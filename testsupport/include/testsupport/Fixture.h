#pragma once

// The fixture shared library built for the tests, and what it exports.
namespace testsupport {

// Full path of the fixture library.
const char* fixtureLibraryPath();

// Environment variable the fixture's static constructor sets when its code runs.
inline constexpr const char* FIXTURE_LOADED_VARIABLE = "MOX_TEST_FIXTURE_LOADED";

} // namespace testsupport
