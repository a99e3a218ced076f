/*
 * Checks the life cycle of the library through its public entry points: starting, refused second
 * starts, shutting down, and starting again after a failed start. The Library helper holds the
 * handle and the status of one start, and the capturing log handler shows what was logged
 * meanwhile. A log handler is created before the start when the messages of the start matter, and
 * after it when only later calls should be heard. The remaining tests look at the handle's XML, at
 * the entry points outside the started state and at the adaptor for memory URIs.
 */
#include "StartupSupport.h"

#include "mox/Extensions.h"
#include "mox/Version.h"
#include "moxx/ExtensionManager.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace startup;

// Widens character by character, which suits the ASCII texts of the version record.
std::wstring wide(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// A start is refused with the same status whether the library is running or was already shut down.
// It gives no handle and logs nothing, even though it asks for the trace level.
TEST(Init, ASecondStartAndAStartAfterShutdownAreRefusedSilently) {
    Library library({});
    ASSERT_NE(library.handle, nullptr);
    EXPECT_EQ(library.status, mox::STATUS_OK);

    // Created after the first start, so the messages of that start are not captured.
    testsupport::CapturingLogHandler log;
    mox::Status status = mox::STATUS_OK;
    EXPECT_EQ(mox::init(nullptr, 0, mox::LOG_TRACE, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ALREADY_INITIALIZED);

    library.shutdown();
    EXPECT_EQ(moxx::ExtensionManager::instance(), nullptr);
    // Drops what the shutdown itself may have logged; the final check is about the refused starts
    // alone.
    log.clear();
    status = mox::STATUS_OK;
    EXPECT_EQ(mox::init(nullptr, 0, mox::LOG_TRACE, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ALREADY_INITIALIZED);
    EXPECT_TRUE(log.messages().empty());
}

TEST(Init, VersionLinesAppearAtInfo) {
    // The version lines are written during the start, so the handler has to exist before the
    // library does.
    testsupport::CapturingLogHandler log;
    Library library({}, mox::LOG_INFO);
    ASSERT_NE(library.handle, nullptr);
    const mox::Version* v = mox::getVersion();
    const std::wstring versionLine = L"Version: " + std::to_wstring(v->versionMajor) + L"." +
                                     std::to_wstring(v->versionMinor) + L"." + std::to_wstring(v->versionBuild) +
                                     L" | Build Date: " + wide(v->buildDate) + L" | Build Config: " +
                                     wide(v->buildConfig) + L" " + wide(v->buildToolchain) + L" | OS: " +
                                     wide(v->buildOS) + L" | ARCH: " + wide(v->buildArch);
    const auto messages = log.messages();
    // The two lines must be the very first messages: the product name, then the line of version
    // and build values. The size is asserted first because the indexing below relies on it.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], wide(v->name));
    EXPECT_EQ(messages[1], versionLine);
}

TEST(Init, VersionLinesStayAwayAtWarning) {
    testsupport::CapturingLogHandler log;
    Library library({}, mox::LOG_WARNING);
    ASSERT_NE(library.handle, nullptr);
    EXPECT_EQ(countMessages(log, wide(mox::getVersion()->name)), 0u);
    // Stricter than the line before it: a start without plugins logs nothing at all at this level.
    EXPECT_TRUE(log.messages().empty());
}

// Two threads race to start the library. Either may win, so the checks only look at both results
// together.
TEST(Init, ConcurrentStartsGiveOneHandle) {
    const mox::Object* handles[2] = {nullptr, nullptr};
    mox::Status statuses[2] = {mox::STATUS_UNSPECIFIED_ERROR, mox::STATUS_UNSPECIFIED_ERROR};
    std::thread a([&] { handles[0] = mox::init(nullptr, 0, mox::LOG_WARNING, &statuses[0]); });
    std::thread b([&] { handles[1] = mox::init(nullptr, 0, mox::LOG_WARNING, &statuses[1]); });
    a.join();
    b.join();
    // Each comparison counts as 0 or 1, so the sum is 1 when exactly one thread got a handle.
    EXPECT_EQ((handles[0] != nullptr) + (handles[1] != nullptr), 1);
    // The winner's STATUS_OK adds zero to the sum, which leaves the loser's status. The order of
    // the two does not matter this way.
    EXPECT_EQ(statuses[0] + statuses[1], mox::STATUS_ALREADY_INITIALIZED);
    for (const mox::Object* h : handles)
        if (h != nullptr)
            h->destroy();
}

TEST(Init, HandleWritesItsXML) {
    Library library({});
    ASSERT_NE(library.handle, nullptr);
    char buffer[64];
    std::size_t size = sizeof(buffer);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    library.handle->toXML(buffer, &size, &status);
    EXPECT_STREQ(buffer, "<LibraryHandle />");
    // The text has 17 characters, and the reported size counts the closing null as well.
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The size is read as the capacity and written as the need. With a capacity of 0 nothing fits,
    // so the call reports truncation but still tells the 18 characters needed.
    size = 0;
    library.handle->toXML(buffer, &size, &status);
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
}

TEST(Init, EntryPointsNeedAStartedLibrary) {
    auto checkRefused = [] {
        // A recognisable text and capacity, so that a refused call which writes to its outputs
        // would be noticed. Each status is set to OK again before the next call, as a leftover
        // from the previous one would hide a missing write.
        wchar_t buffer[8] = L"untold";
        std::size_t capacity = 8;
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(mox::listEncoderIds(buffer, &capacity, &status), buffer);
        EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);
        status = mox::STATUS_OK;
        mox::listDecoderIds(buffer, &capacity, &status);
        EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);
        EXPECT_STREQ(buffer, L"untold");
        EXPECT_EQ(capacity, 8u);
        status = mox::STATUS_OK;
        EXPECT_EQ(mox::createEncoderInfo(L"com.vorn.mox.core.LumoPrintEncoder", &status), nullptr);
        EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);
        status = mox::STATUS_OK;
        EXPECT_EQ(mox::createDecoderInfo(L"com.vorn.mox.core.TextDecoder", &status), nullptr);
        EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);
    };
    // Asked once before any start and once after the library in the inner block is gone; both must
    // give the same answer.
    checkRefused();
    {
        Library library({});
        ASSERT_NE(library.handle, nullptr);
    }
    checkRefused();
}

TEST(Init, AnUnreadablePluginPathFailsTheStartAndARetrySucceeds) {
    testsupport::TempDir dir;
    const auto loop = dir.path() / "loop";
    // A link that points to itself cannot be resolved, so looking at this path fails with an error
    // instead of just finding nothing there.
    std::filesystem::create_symlink(loop, loop);
    {
        testsupport::CapturingLogHandler log;
        Library failed({loop});
        EXPECT_EQ(failed.handle, nullptr);
        EXPECT_EQ(failed.status, mox::STATUS_UNSPECIFIED_ERROR);
        bool translated = false;
        // rfind with position 0 only matches at the beginning, so this tests the prefix and leaves
        // the text of the exception open.
        for (const std::wstring& m : log.messages())
            translated = translated || m.rfind(L"mox::init failed, exception caught: '", 0) == 0;
        EXPECT_TRUE(translated);
    }
    // The state stayed "never initialised".
    mox::Status status = mox::STATUS_OK;
    std::size_t capacity = 0;
    // With no buffer and no capacity the call is still told that the library is not initialised,
    // rather than that its buffer is too short.
    mox::listEncoderIds(nullptr, &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_NOT_INITIALIZED);

    Library retry({fixturePlugin("valid")});
    ASSERT_NE(retry.handle, nullptr);
    EXPECT_EQ(retry.status, mox::STATUS_OK);
    // The failed start's manager went before the new one was installed, and did not take the
    // process-wide instance with it.
    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    ASSERT_NE(manager, nullptr);
    std::vector<std::wstring> ids;
    manager->listEncoderIds(ids);
    // The core's own encoders come first in identifier order.
    ASSERT_FALSE(ids.empty());
    // The identifiers are sorted, so the fixture's encoder follows those of the core. The count
    // shows that it is listed just once.
    EXPECT_EQ(ids.back(), encoderIdOf(L"valid"));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), encoderIdOf(L"valid")), 1);
}

TEST(Init, TheMemoryAdaptorIsRegistered) {
    Library library({});
    ASSERT_NE(library.handle, nullptr);
    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    ASSERT_NE(manager, nullptr);
    // The scheme is compared with its case: the same URI in capitals finds no adaptor and throws.
    EXPECT_NE(manager->createStreamAdaptor(moxx::URI::create(L"memory://1000/10")), nullptr);
    EXPECT_THROW(manager->createStreamAdaptor(moxx::URI::create(L"MEMORY://1000/10")), std::invalid_argument);
}

} // namespace
