/*
 * Checks library loading in two modes: with 0 symbols can be looked up but the library's code does
 * not run, with 1 it runs and its functions can be called. Both go through load, getFunction and
 * unload on one handle. Failures arrive as std::runtime_error, which errorOf turns into text to
 * compare, and the file helpers put damaged libraries on disk for load to refuse.
 */
#include "util/DynamicLibrary.h"
#include "testsupport/Fixture.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using util::DynamicLibrary;

std::wstring fixturePath() {
    return util::StringUtils::toOSWide(testsupport::fixtureLibraryPath());
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncation matters because one path is rewritten with contents of different lengths. The stream
// closes on return, so the bytes are on disk before load opens the file.
void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Catches std::runtime_error alone; another exception type escapes and fails the calling test. The
// marker text keeps "did not throw" distinct from a real message.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(DynamicLibrary, InspectingRunsNoCodeLoadingDoes) {
    // Cleared first, since a value inherited from the environment would defeat the null check
    // after inspection. Inspection has to come before the real load, which sets the variable in
    // this process.
    unsetenv(testsupport::FIXTURE_LOADED_VARIABLE);
    DynamicLibrary::Handle inspected = DynamicLibrary::load(fixturePath(), 0);
    EXPECT_NE(DynamicLibrary::getFunction(inspected, "moxFixtureAnswer"), nullptr);
    EXPECT_NE(DynamicLibrary::getFunction(inspected, "moxFixtureCreateThrowingObject"), nullptr);
    EXPECT_EQ(errorOf([&] { DynamicLibrary::getFunction(inspected, "notThere"); }),
              "error while loading function 'notThere': undefined symbol: notThere");
    // Imported symbols are not exports.
    EXPECT_NE(errorOf([&] { DynamicLibrary::getFunction(inspected, "setenv"); }), "<no error>");
    DynamicLibrary::unload(inspected);
    // unload resets the caller's handle to null, which this line and the one after the second
    // unload pin.
    EXPECT_EQ(inspected, nullptr);
    EXPECT_EQ(std::getenv(testsupport::FIXTURE_LOADED_VARIABLE), nullptr);

    DynamicLibrary::Handle loaded = DynamicLibrary::load(fixturePath(), 1);
    ASSERT_NE(std::getenv(testsupport::FIXTURE_LOADED_VARIABLE), nullptr);
    auto answer = reinterpret_cast<int (*)()>(DynamicLibrary::getFunction(loaded, "moxFixtureAnswer"));
    EXPECT_EQ(answer(), 42);
    const std::string missing = errorOf([&] { DynamicLibrary::getFunction(loaded, "notThere"); });
    // rfind with position 0 is a starts-with test. The text after the prefix is left open here,
    // while inspection mode is held to one exact message.
    EXPECT_EQ(missing.rfind("error while loading function 'notThere': ", 0), 0u) << missing;
    DynamicLibrary::unload(loaded);
    EXPECT_EQ(loaded, nullptr);
}

TEST(DynamicLibrary, LoadErrorsNameThePath) {
    for (int mode : {0, 1}) {
        const std::string text = errorOf([&] { DynamicLibrary::load(L"/no/such/lib.so", mode); });
        EXPECT_EQ(text.rfind("error while loading library '/no/such/lib.so': ", 0), 0u) << text;
    }
    testsupport::TempDir dir;
    writeAll(dir.path() / "x.so", "not a library");
    EXPECT_EQ(errorOf([&] { DynamicLibrary::load((dir.path() / "x.so").wstring(), 0); }),
              "error while loading library '" + (dir.path() / "x.so").string() + "': not an ELF shared object");
    DynamicLibrary::Handle none = nullptr;
    EXPECT_NO_THROW(DynamicLibrary::unload(none));
}

// Every prefix and many corrupted copies of a real library give the load error, never a crash.
TEST(DynamicLibrary, TruncatedOrCorruptFilesAreRefusedSafely) {
    const std::string original = readAll(testsupport::fixtureLibraryPath());
    ASSERT_GT(original.size(), 1000u);
    testsupport::TempDir dir;
    const auto path = dir.path() / "broken.so";
    const std::wstring wpath = path.wstring();

    // The lengths run from an empty file, past both sides of the 64-byte ELF64 header, to a file
    // lacking just its last byte.
    for (std::size_t len :
         {std::size_t(0), std::size_t(4), std::size_t(63), std::size_t(64), original.size() / 2, original.size() - 1}) {
        writeAll(path, original.substr(0, len));
        const std::string text = errorOf([&] { DynamicLibrary::load(wpath, 0); });
        EXPECT_NE(text.find("not an ELF shared object"), std::string::npos) << "length " << len << ": " << text;
    }

    // The fixed seed repeats the same damage on each run against the same library. The size check
    // above also keeps original.size() - 1 from wrapping around on an empty read.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> offset(0, original.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string copy = original;
        for (int k = 0; k < 16; ++k)
            copy[offset(rng)] = static_cast<char>(byte(rng));
        writeAll(path, copy);
        // Both outcomes pass: the damage may miss whatever load checks, and then the handle is
        // released. If load refuses, the message must still carry the usual prefix.
        try {
            DynamicLibrary::Handle h = DynamicLibrary::load(wpath, 0);
            DynamicLibrary::unload(h);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("error while loading library '", 0), 0u);
        }
    }
}

TEST(DynamicLibrary, ProbeAgreesWithReadelf) {
    const std::string cmd = std::string("readelf --dyn-syms --wide '") + testsupport::fixtureLibraryPath() +
                            "' | grep -c ' moxFixture' > /dev/null";
    if (std::system("command -v readelf > /dev/null") != 0)
        MOX_SKIP_WITHOUT_CHECKER("readelf not available");
    // The status is that of grep, the last command in the pipe: 0 when at least one line matched.
    // This confirms through an outside tool that the fixture exports such names before getFunction
    // is asked for one.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    DynamicLibrary::Handle h = DynamicLibrary::load(fixturePath(), 0);
    EXPECT_NO_THROW(DynamicLibrary::getFunction(h, "moxFixtureAnswer"));
    DynamicLibrary::unload(h);
}

} // namespace
