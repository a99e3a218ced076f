#include "AdaptorsTestSupport.h"

#include "moxx/CTString.h"
#include "moxx/DataBackend.h"
#include "moxx/ExtensionManager.h"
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

TEST(Plugin, AMissingFileFailsTheResolveWithTheStreamMessage) {
    Library library;
    testsupport::CapturingLogHandler log;
    const std::wstring uri = L"file:/no/such/folder/a.txt";
    const std::wstring message = L"StreamAdaptor::resolve() : invalid stream, cannot decode uri '" + uri + L"'";
    try {
        DB::resolveText(nullptr, uri, nullptr, nullptr);
        ADD_FAILURE() << "a missing file must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), std::string(message.begin(), message.end()));
    }
    EXPECT_TRUE(logged(log, message));
}

// Opens the URI with the adaptor the manager picks; whether the stream delivers data.
std::string readThroughAdaptor(const std::wstring& text, bool& good) {
    const auto uri = moxx::URI::create(text);
    const auto adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(uri);
    std::istream* stream = adaptor->createStream(uri);
    EXPECT_NE(stream, nullptr);
    good = stream != nullptr && !stream->fail() && !stream->bad();
    std::string bytes;
    if (good)
        bytes.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
    adaptor->destroyStream(stream);
    return bytes;
}

TEST(FileAdaptor, OpensLocalFilesAndGivesErrorStreamsOtherwise) {
    Library library;
    testsupport::TempDir dir;
    writeText(dir.path() / "a b%.txt", "content");
    const std::wstring file = fileURI(dir.path() / "a b%.txt");
    const std::wstring path = file.substr(std::wstring(L"file:").size());
    struct Case {
        std::wstring uri;
        bool good;
    };
    const std::vector<Case> cases = {
        {file, true},
        // Raw textures carry their size in the query; fragments pass too.
        {file + L"?width=1&height=1&format=1#x", true},
        {L"file://localhost" + path, true},
        {L"file://elsewhere" + path, false},
        {fileURI(dir.path()), false},
        {fileURI(dir.path() / "missing.txt"), false},
        {L"file:/C:/a.txt", false},
        {file + L"%00.png", false},
    };
    for (const Case& c : cases) {
        bool good = false;
        const std::string bytes = readThroughAdaptor(c.uri, good);
        EXPECT_EQ(good, c.good) << std::string(c.uri.begin(), c.uri.end());
        if (c.good) {
            EXPECT_EQ(bytes, "content");
        }
    }
    // Composite URIs and other schemes are not the file adaptor's.
    EXPECT_THROW(moxx::ExtensionManager::instance()->createStreamAdaptor(moxx::URI::create(L"http://host/a.txt")),
                 std::invalid_argument);
}

} // namespace
