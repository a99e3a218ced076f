/*
 * Compares two independent views of which entry points a plugin library exports: the symbol table
 * as printed by readelf, and the functions that can be looked up after loading the library. Both
 * must agree for each fixture, and the extension library's own check must accept exactly those
 * fixtures with all four functions.
 */
#include "core/moxx/extensions/ExtensionLibrary.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "util/DynamicLibrary.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

const char* const ENTRY_POINTS[] = {"registerExtensionFactories", "unregisterExtensionFactories", "getVersionMajor",
                                    "getVersionMinor"};

// The entry points that readelf lists as defined global or weak functions of the file.
std::set<std::string> entryPointsByReadelf(const std::string& path) {
    // The wide format keeps readelf from shortening long symbol names, which would no longer match
    // the entry points.
    const auto result = testsupport::runCommand("readelf --dyn-syms --wide " + testsupport::shellQuote(path));
    std::set<std::string> found;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        // Blank lines and titles have fewer than eight fields and are dropped here. The column
        // heading has eight, but its bind field reads "Bind" and fails the next check.
        if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name))
            continue;
        // UND marks a symbol that the file uses but does not define, so it does not count as an
        // entry point.
        if (ndx == "UND" || (bind != "GLOBAL" && bind != "WEAK"))
            continue;
        for (const char* entry : ENTRY_POINTS)
            if (name == entry)
                found.insert(name);
    }
    return found;
}

TEST(Probe, AgreesWithReadelfOnEveryFixture) {
    if (!testsupport::haveProgram("readelf"))
        MOX_SKIP_WITHOUT_CHECKER("readelf not available");
    for (const char* variant : {"valid", "minor3", "nominor", "throwregister"}) {
        const std::string path = std::string(MOX_TEST_PLUGIN_DIR) + "/mox_fixture_" + variant + ".so";
        const std::set<std::string> expected = entryPointsByReadelf(path);
        util::DynamicLibrary::Handle probe = util::DynamicLibrary::load(util::StringUtils::toOSWide(path), 0);
        std::set<std::string> probed;
        for (const char* entry : ENTRY_POINTS) {
            // A missing function is reported by an exception, which is the expected answer here:
            // the name is simply not added.
            try {
                util::DynamicLibrary::getFunction(probe, entry);
                probed.insert(entry);
            } catch (const std::runtime_error&) {
            }
        }
        util::DynamicLibrary::unload(probe);
        EXPECT_EQ(probed, expected) << variant;
        // All four names are required. The nominor variant has three, so the check must return
        // false for it.
        EXPECT_EQ(ExtensionLibrary::hasRequiredFunctions(path), expected.size() == 4) << variant;
    }
    // Sanity of the reading above: the variant without a minor version lacks exactly that one.
    EXPECT_EQ(
        entryPointsByReadelf(std::string(MOX_TEST_PLUGIN_DIR) + "/mox_fixture_nominor.so").count("getVersionMinor"),
        0u);
    // Guards against a parser that finds nothing, which would satisfy the count of 0 just above.
    EXPECT_EQ(entryPointsByReadelf(std::string(MOX_TEST_PLUGIN_DIR) + "/mox_fixture_valid.so").size(), 4u);
}

} // namespace
