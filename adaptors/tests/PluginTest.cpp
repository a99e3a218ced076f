/*
 * Loads the adaptors plug-in by folder and by file path, checks in the log that its extensions are
 * registered, and then opens URIs through the file adaptor. Each test keeps a Library alive while
 * it works, because the adaptors are found through the process-wide extension manager. Where the
 * log is checked, the capturing handler is created before the Library, or the messages written
 * during loading would be lost. Failures are expected in two forms: a StatusException with a
 * status, or a stream that is already in a failed state.
 */
#include "AdaptorsTestSupport.h"

#include "moxx/CTString.h"
#include "moxx/DataBackend.h"
#include "moxx/ExtensionManager.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace adaptorstest;
namespace DB = moxx::DataBackend;

const std::vector<std::wstring> IDS = {L"com.vorn.mox.adaptors.FileAdaptor", L"com.vorn.mox.adaptors.LMPAdaptor",
                                       L"com.vorn.mox.adaptors.LMPResolveMapProvider",
                                       L"com.vorn.mox.adaptors.ZipAdaptor"};

// The blank after the id makes the whole id match, not just the start of a longer one. The ASSERT
// leaves only this helper; the calling test goes on.
void expectRegistered(const testsupport::CapturingLogHandler& log) {
    ASSERT_TRUE(logged(log, L"Available Extensions:"));
    for (const std::wstring& id : IDS)
        EXPECT_TRUE(loggedStart(log, L"    " + id + L" ")) << std::string(id.begin(), id.end());
}

TEST(Plugin, LoadsFromItsFolder) {
    testsupport::CapturingLogHandler log;
    Library library(MOX_ADAPTORS_DIR);
    ASSERT_NE(library.handle, nullptr);
    expectRegistered(log);
}

TEST(Plugin, LoadsFromItsFilePath) {
    testsupport::CapturingLogHandler log;
    Library library(MOX_ADAPTORS_FILE);
    ASSERT_NE(library.handle, nullptr);
    expectRegistered(log);
}

// With neither cache nor resolve map given, the key itself is the URI to read. The message shows
// the plain path without the scheme.
TEST(Plugin, AMissingFileFailsTheResolveAsFileNotFound) {
    Library library;
    try {
        DB::resolveText(nullptr, L"file:/no/such/folder/a.txt", nullptr, nullptr);
        ADD_FAILURE() << "a missing file must fail";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_FILE_NOT_FOUND);
        EXPECT_EQ(std::string(e.what()), "File not found. '/no/such/folder/a.txt'");
    }
}

// Opens the URI with the adaptor the manager picks: whether the stream delivers data, or the
// status the adaptor raised.
std::string readThroughAdaptor(const std::wstring& text, bool& good, mox::Status& raised) {
    const auto uri = moxx::URI::create(text);
    const auto adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(uri);
    // Both results are set before the stream is opened, so they are defined on each way out.
    good = false;
    raised = mox::STATUS_OK;
    std::istream* stream = nullptr;
    try {
        stream = adaptor->createStream(uri);
    } catch (const moxx::StatusException& e) {
        // No stream came into being here, so there is nothing to hand back to the adaptor.
        raised = e.getStatus();
        return {};
    }
    EXPECT_NE(stream, nullptr);
    good = stream != nullptr && !stream->fail() && !stream->bad();
    std::string bytes;
    if (good)
        bytes.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
    // The bytes are copied out first, since the stream goes back to the adaptor that made it.
    adaptor->destroyStream(stream);
    return bytes;
}

TEST(FileAdaptor, OpensLocalFilesAndGivesErrorStreamsOtherwise) {
    Library library;
    testsupport::TempDir dir;
    // The blank and the percent sign test that path and URI convert into each other without loss.
    writeText(dir.path() / "a b%.txt", "content");
    const std::wstring file = fileURI(dir.path() / "a b%.txt");
    const std::wstring path = file.substr(std::wstring(L"file:").size());
    struct Case {
        std::wstring uri;
        bool good;
        mox::Status raised;
    };
    // A false with STATUS_OK means that createStream returned normally but with a failed stream,
    // as for a foreign host or an encoded NUL. A false with another status means that it threw, as
    // for a folder, a missing file, a path below a regular file or a device.
    const std::vector<Case> cases = {
        {file, true, mox::STATUS_OK},
        // Raw textures carry their size in the query; fragments pass too.
        {file + L"?width=1&height=1&format=1#x", true, mox::STATUS_OK},
        {L"file://localhost" + path, true, mox::STATUS_OK},
        {L"file://elsewhere" + path, false, mox::STATUS_OK},
        {fileURI(dir.path()), false, mox::STATUS_COULD_NOT_OPEN_FILE},
        {fileURI(dir.path() / "missing.txt"), false, mox::STATUS_FILE_NOT_FOUND},
        {fileURI(dir.path() / "a b%.txt" / "below"), false, mox::STATUS_FILE_NOT_FOUND},
        {L"file:/dev/null", false, mox::STATUS_COULD_NOT_OPEN_FILE},
        // A drive letter makes no local absolute path.
        {L"file:/C:/a.txt", false, mox::STATUS_OK},
        {file + L"%00.png", false, mox::STATUS_OK},
    };
    for (const Case& c : cases) {
        bool good = false;
        mox::Status raised = mox::STATUS_OK;
        const std::string bytes = readThroughAdaptor(c.uri, good, raised);
        EXPECT_EQ(good, c.good) << std::string(c.uri.begin(), c.uri.end());
        EXPECT_EQ(raised, c.raised) << std::string(c.uri.begin(), c.uri.end());
        if (c.good) {
            EXPECT_EQ(bytes, "content");
        }
    }
    // Composite URIs and other schemes are not the file adaptor's.
    EXPECT_THROW(moxx::ExtensionManager::instance()->createStreamAdaptor(moxx::URI::create(L"http://host/a.txt")),
                 std::invalid_argument);
}

} // namespace
