/*
 * Checks how plugin libraries are found, refused, registered and unregistered, using small fixture
 * libraries that log a line when they register and when they unregister. Each test starts the
 * library with a list of paths, then reads the log and the identifiers that the extension manager
 * lists. Counting the fixture lines shows how often a library's code ran, which the identifier
 * lists alone can't tell because a repeated registration leaves one entry. The core's own encoders
 * and decoders are filtered out or put in front, so the expectations name only the fixtures.
 */
#include "StartupSupport.h"

#include "mox/Extensions.h"
#include "moxx/ExtensionManager.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace startup;
namespace fs = std::filesystem;

// The line a fixture library logs when its registration begins, before a failing fixture throws.
std::wstring registers(const std::wstring& variant) {
    return L"fixture " + variant + L" registers";
}

std::wstring unregisters(const std::wstring& variant) {
    return L"fixture " + variant + L" unregisters";
}

// Builds the whole message, including the path as it was given, because the tests compare complete
// log entries.
std::wstring notCompatible(const fs::path& path, const std::wstring& reason) {
    return L"library '" + path.wstring() + L"' is not a compatible extension (reason: '" + reason + L"')";
}

// The encoders of loaded libraries: the core's own encoders left out.
std::vector<std::wstring> encoderIds() {
    // Reads the running manager, so it must be called between start and shutdown; after a shutdown
    // instance() is null. The same holds for the three helpers below.
    std::vector<std::wstring> all;
    moxx::ExtensionManager::instance()->listEncoderIds(all);
    std::vector<std::wstring> ids;
    for (const std::wstring& id : all)
        if (id.rfind(L"com.vorn.mox.core.", 0) != 0)
            ids.push_back(id);
    return ids;
}

// The listed text of the core's own encoders, which come first in identifier order.
std::wstring coreEncoderText() {
    std::vector<std::wstring> all;
    moxx::ExtensionManager::instance()->listEncoderIds(all);
    // Uses the form of the public listing, each identifier followed by a semicolon, so that a test
    // can append the fixtures' identifiers and compare the whole text.
    std::wstring text;
    for (const std::wstring& id : all)
        if (id.rfind(L"com.vorn.mox.core.", 0) == 0)
            text += id + L";";
    return text;
}

const std::wstring CORE_PREFIX = L"com.vorn.mox.core.";

// The decoders of loaded libraries: the core's own decoders left out.
std::vector<std::wstring> decoderIds() {
    std::vector<std::wstring> all;
    moxx::ExtensionManager::instance()->listDecoderIds(all);
    std::vector<std::wstring> ids;
    for (const std::wstring& id : all)
        if (id.rfind(CORE_PREFIX, 0) != 0)
            ids.push_back(id);
    return ids;
}

// The listed text of the core's own decoders, which come first in identifier order.
std::wstring coreDecoderText() {
    std::vector<std::wstring> all;
    moxx::ExtensionManager::instance()->listDecoderIds(all);
    std::wstring text;
    for (const std::wstring& id : all)
        if (id.rfind(CORE_PREFIX, 0) == 0)
            text += id + L";";
    return text;
}

// One bad path costs a warning but neither the start nor the paths after it. The item numbers
// follow the given list, so the missing path still counts as item 0.
TEST(PluginLoading, AMissingPathIsSkippedWithAWarning) {
    testsupport::CapturingLogHandler log;
    const fs::path valid = fixturePlugin("valid");
    Library library({"/no/such/plugins", valid});
    ASSERT_NE(library.handle, nullptr);
    EXPECT_TRUE(hasEntry(log, mox::LOG_DEBUG, L"moxPlugins item 0: '/no/such/plugins'"));
    EXPECT_TRUE(hasEntry(log, mox::LOG_WARNING, L"Invalid plugin path: '/no/such/plugins'"));
    EXPECT_TRUE(hasEntry(log, mox::LOG_DEBUG, L"moxPlugins item 1: '" + valid.wstring() + L"'"));
    EXPECT_EQ(countMessages(log, registers(L"valid")), 1u);
    EXPECT_EQ(encoderIds(), std::vector<std::wstring>{encoderIdOf(L"valid")});
}

TEST(PluginLoading, FoldersAreWalkedToEveryDepthWithoutFollowingFolderLinks) {
    testsupport::TempDir dir;
    const fs::path root = dir.path() / "plugins";
    // One library lies directly in the folder and one two levels down, so that finding both shows
    // the walk goes into subfolders.
    placePlugin("valid", root / "valid.so");
    placePlugin("second", root / "a" / "b" / "second.so");
    // None of these may load: they would register a second time.
    placePlugin("valid", root / "upper.SO");
    // The name must end in exactly .so, in small letters: neither another ending nor a .so in the
    // middle of the name will do.
    placePlugin("second", root / "other.dll");
    placePlugin("second", root / "other.so.txt");
    placePlugin("valid", dir.path() / "elsewhere" / "linked.so");
    // The linked folder lies outside the root, so its library can only be reached by following the
    // link.
    fs::create_directory_symlink(dir.path() / "elsewhere", root / "link");

    testsupport::CapturingLogHandler log;
    Library library({root});
    ASSERT_NE(library.handle, nullptr);
    EXPECT_EQ(countMessages(log, registers(L"valid")), 1u);
    EXPECT_EQ(countMessages(log, registers(L"second")), 1u);
    // The listing is sorted by identifier, which puts second before valid in whatever order the
    // two were loaded.
    EXPECT_EQ(encoderIds(), (std::vector<std::wstring>{encoderIdOf(L"second"), encoderIdOf(L"valid")}));
}

// The interface version here is 2.4, and a library made for 2.3 or for 2.5 is refused alike, so a
// newer minor version is no more acceptable than an older one.
TEST(PluginLoading, OtherInterfaceVersionsAreRefused) {
    testsupport::CapturingLogHandler log;
    Library library({fixturePlugin("minor3"), fixturePlugin("minor5")});
    ASSERT_NE(library.handle, nullptr);
    for (const char* minor : {"3", "5"}) {
        const std::wstring m(minor, minor + 1);
        EXPECT_TRUE(hasEntry(log, mox::LOG_WARNING,
                             L"extension library 'mox_fixture_minor" + m +
                                 L".so' NOT loaded due to api version mismatch: mox has version 2.4.x, extension "
                                 L"library has version 2." +
                                 m + L".x"))
            << minor;
        // The refusal comes before the registration call, so the fixture logs nothing.
        EXPECT_EQ(countMessages(log, registers(L"minor" + m)), 0u);
    }
    EXPECT_TRUE(encoderIds().empty());
    library.shutdown();
    // A library that never registered must not be asked to unregister either.
    EXPECT_EQ(countMessages(log, unregisters(L"minor3")), 0u);
}

// Opening a shared library runs its initialisation code, so the missing functions have to be
// noticed without opening it. The fixture creates a marker file when its code runs, which makes
// such a run visible.
TEST(PluginLoading, ALibraryWithoutAnEntryPointIsRefusedWithoutRunningItsCode) {
    testsupport::TempDir dir;
    const fs::path marker = dir.path() / "code-ran";
    // Set before anything can open the fixture, as its code takes the place of the marker from the
    // environment.
    setenv("MOX_FIXTURE_MARKER_FILE", marker.c_str(), 1);
    const fs::path nominor = fixturePlugin("nominor");
    {
        testsupport::CapturingLogHandler log;
        Library library({nominor});
        ASSERT_NE(library.handle, nullptr);
        EXPECT_TRUE(
            hasEntry(log, mox::LOG_DEBUG, notCompatible(nominor, L"Library does not expose required functions.")));
        EXPECT_FALSE(fs::exists(marker));
    }
    // The marker does show when the library's code runs.
    void* loaded = dlopen(nominor.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(loaded, nullptr);
    // The control for the check above: opening the library by hand does create the file, so its
    // absence earlier was no accident of the fixture.
    EXPECT_TRUE(fs::exists(marker));
    dlclose(loaded);
}

TEST(PluginLoading, AFileThatIsNoLibraryIsReportedAtErrorLevel) {
    testsupport::TempDir dir;
    const fs::path fake = dir.path() / "x.so";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the start reads it.
    std::ofstream(fake) << "not a library";
    testsupport::CapturingLogHandler log;
    Library library({fake});
    ASSERT_NE(library.handle, nullptr);
    // Two entries are expected: an error that names the cause, and then the usual debug line for a
    // library that does not fit. The start succeeds all the same.
    EXPECT_TRUE(hasEntry(log, mox::LOG_ERROR,
                         L"Failed to check for compatible extension library: error while loading library '" +
                             fake.wstring() + L"': not an ELF shared object"));
    EXPECT_TRUE(hasEntry(log, mox::LOG_DEBUG, notCompatible(fake, L"Library does not expose required functions.")));
}

// Loading the same path again calls its registration a second time, but the path is kept as one
// library, so the shutdown unregisters it once.
TEST(PluginLoading, OnePathTwiceRegistersTwiceAndUnregistersOnce) {
    testsupport::CapturingLogHandler log;
    const fs::path valid = fixturePlugin("valid");
    Library library({valid, valid});
    ASSERT_NE(library.handle, nullptr);
    EXPECT_EQ(countMessages(log, registers(L"valid")), 2u);
    EXPECT_EQ(encoderIds(), std::vector<std::wstring>{encoderIdOf(L"valid")});
    library.shutdown();
    EXPECT_EQ(countMessages(log, unregisters(L"valid")), 1u);
}

TEST(PluginLoading, TwoSpellingsOfOnePathAreTwoLibraries) {
    testsupport::TempDir dir;
    placePlugin("valid", dir.path() / "x.so");
    testsupport::CapturingLogHandler log;
    // Both paths lead to the same file, but libraries are told apart by the path as written and
    // not by the file behind it. Each spelling therefore registers and unregisters for itself.
    Library library({dir.path() / "." / "x.so", dir.path() / "x.so"});
    ASSERT_NE(library.handle, nullptr);
    EXPECT_EQ(countMessages(log, registers(L"valid")), 2u);
    library.shutdown();
    EXPECT_EQ(countMessages(log, unregisters(L"valid")), 2u);
}

// The thrower replaces an entry of the valid library before it fails, so undoing its registration
// has to restore the old entry and not merely remove the new one.
TEST(PluginLoading, AThrowingRegistrationLeavesNoFactoryBehind) {
    testsupport::CapturingLogHandler log;
    const fs::path thrower = fixturePlugin("throwregister");
    // The valid library comes first in the list; in the other order there would be nothing to
    // replace.
    Library library({fixturePlugin("valid"), thrower});
    ASSERT_NE(library.handle, nullptr);
    EXPECT_EQ(countMessages(log, registers(L"throwregister")), 1u);
    EXPECT_TRUE(hasEntry(log, mox::LOG_DEBUG, notCompatible(thrower, L"fixture registration fails")));
    EXPECT_EQ(encoderIds(), std::vector<std::wstring>{encoderIdOf(L"valid")});
    EXPECT_EQ(decoderIds(), std::vector<std::wstring>{decoderIdOf(L"valid")});
    // The entry the thrower replaced is the valid library's own again.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const mox::EncoderInfo* info = mox::createEncoderInfo(encoderIdOf(L"valid").c_str(), &status);
    ASSERT_NE(info, nullptr);
    // The identifier alone would not tell whose factory answers, but the name does.
    EXPECT_STREQ(info->getName(), L"Fixture encoder of valid");
    info->destroy();
    library.shutdown();
    // A failed registration counts as not loaded, so only the valid library is unregistered.
    EXPECT_EQ(countMessages(log, unregisters(L"throwregister")), 0u);
    EXPECT_EQ(countMessages(log, unregisters(L"valid")), 1u);
}

TEST(PluginLoading, AThrowingUnregistrationDoesNotStopTheShutdown) {
    testsupport::TempDir dir;
    // The file names a.so and b.so put the failing library first. Had the valid one been
    // unregistered before it, the test could not show that the shutdown goes on after the
    // exception.
    const fs::path first = placePlugin("throwunregister", dir.path() / "a.so");
    placePlugin("valid", dir.path() / "b.so");
    testsupport::CapturingLogHandler log;
    Library library({dir.path()});
    ASSERT_NE(library.handle, nullptr);
    library.shutdown();
    const std::wstring failure = L"library '" + first.wstring() +
                                 L"' failed to unregister its extension factories (reason: 'fixture unregistration "
                                 L"fails')";
    EXPECT_TRUE(hasEntry(log, mox::LOG_ERROR, failure));
    // Confirms that order from the log: the failure is reported first, and the valid library still
    // gets its turn.
    EXPECT_LT(positionOf(log, failure), positionOf(log, unregisters(L"valid")));
    EXPECT_EQ(countMessages(log, unregisters(L"valid")), 1u);
    EXPECT_EQ(moxx::ExtensionManager::instance(), nullptr);
}

TEST(PluginLoading, EntryPointsAnswerForLoadedFactories) {
    Library library({fixturePlugin("valid"), fixturePlugin("second")});
    ASSERT_NE(library.handle, nullptr);

    const std::wstring expected = coreEncoderText() + encoderIdOf(L"second") + L";" + encoderIdOf(L"valid") + L";";
    // Asks twice, as a caller would: the first call has no room and reports the capacity needed,
    // including the closing null, and the second fills a buffer of just that size.
    std::size_t capacity = 0;
    mox::Status status = mox::STATUS_OK;
    mox::listEncoderIds(nullptr, &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    ASSERT_EQ(capacity, expected.size() + 1);
    std::vector<wchar_t> buffer(capacity);
    mox::listEncoderIds(buffer.data(), &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(std::wstring(buffer.data()), expected);

    // The variable still holds the need of the encoder list, so it is set back before asking for
    // the decoders.
    capacity = 0;
    mox::listDecoderIds(nullptr, &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(capacity, (coreDecoderText() + decoderIdOf(L"second") + L";" + decoderIdOf(L"valid") + L";").size() + 1);

    EXPECT_EQ(mox::createEncoderInfo(L"com.vorn.mox.test.Nothing", &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(mox::createDecoderInfo(L"com.vorn.mox.test.Nothing", &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_DECODER_NOT_FOUND);
    // An existing identifier of the wrong kind is not found, so encoders and decoders are looked
    // up separately.
    EXPECT_EQ(mox::createDecoderInfo(encoderIdOf(L"valid").c_str(), &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_DECODER_NOT_FOUND);

    // A description made by a loaded library's factory.
    const mox::DecoderInfo* info = mox::createDecoderInfo(decoderIdOf(L"valid").c_str(), &status);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_STREQ(info->getExtensions(), L".fix;.FIXB;");
    EXPECT_TRUE(info->canHandleEmbeddedResources());
    EXPECT_EQ(info->getMerit(), 1000.0);
    std::size_t icons = 0;
    const char* const* icon = info->getIcons(&icons);
    ASSERT_EQ(icons, 1u);
    EXPECT_STREQ(icon[0], "fixture.png");
    // Destroyed while the library that made it is still loaded, since the object's code may lie in
    // that library.
    info->destroy();
}

} // namespace
