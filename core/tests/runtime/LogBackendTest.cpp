/*
 * Exercises the path of a log record from mox::log through the global level and each handler's own
 * level set to capturing, console and file handlers. The level and the set of attached handlers
 * are shared by the whole process, so the tests detach what they attach by hand. A handler has to
 * be removed before it is destroyed. Handlers built with a final false argument are attached
 * explicitly by the test.
 */
#include "core/moxx/log/LogImpl.h"
#include "moxx/LogFormatter.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using ::testing::ElementsAre;
using testsupport::CapturingLogHandler;

const std::wregex stampedLine(LR"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] )");

TEST(LogBackend, BeforeAnyLevelIsSetEverythingReachesHandlers) {
    CapturingLogHandler capture;
    // The level reads as LOG_NONE here although trace still passes. Setting LOG_NONE explicitly
    // behaves differently and blocks even fatal, as a later test shows.
    EXPECT_EQ(mox::getLogLevel(), mox::LOG_NONE);
    mox::log(L"trace", mox::LOG_TRACE);
    mox::log(L"fatal", mox::LOG_FATAL);
    EXPECT_THAT(capture.messages(), ElementsAre(L"trace", L"fatal"));
}

TEST(LogBackend, GlobalLevelAndHandlerLevelSetsBothApply) {
    CapturingLogHandler all;
    CapturingLogHandler errorsOnly({mox::LOG_ERROR});
    // With the level at warning (3), info (2) is dropped for both handlers. The warning then
    // reaches the first handler but not the second, whose set lacks it.
    mox::setLogLevel(mox::LOG_WARNING);
    EXPECT_EQ(mox::getLogLevel(), mox::LOG_WARNING);
    mox::log(L"info", mox::LOG_INFO);
    mox::log(L"warning", mox::LOG_WARNING);
    mox::log(L"error", mox::LOG_ERROR);
    EXPECT_THAT(all.messages(), ElementsAre(L"warning", L"error"));
    EXPECT_THAT(errorsOnly.messages(), ElementsAre(L"error"));

    // Opening the global level does not widen a handler's own set, so debug still misses
    // errorsOnly.
    mox::setLogLevel(mox::LOG_TRACE);
    mox::log(L"debug", mox::LOG_DEBUG);
    EXPECT_THAT(errorsOnly.messages(), ElementsAre(L"error"));
}

TEST(LogBackend, LevelNoneOnlyPassesValuesAtOrAboveIt) {
    // The handler lists fatal itself, so its absence below is due to the global level: 5 is under
    // 1000, while 1000 and 2000 pass.
    CapturingLogHandler listsNone({mox::LOG_FATAL, mox::LOG_NONE, static_cast<mox::LogLevel>(2000)});
    mox::setLogLevel(mox::LOG_NONE);
    mox::log(L"fatal", mox::LOG_FATAL);
    mox::log(L"none", mox::LOG_NONE);
    mox::log(L"beyond", static_cast<mox::LogLevel>(2000));
    EXPECT_THAT(listsNone.messages(), ElementsAre(L"none", L"beyond"));
}

TEST(LogBackend, HostLineFormats) {
    // The two flags after the levels switch the time stamp and the level name on, in that order.
    CapturingLogHandler full(std::vector<mox::LogLevel>(mox::LogHandler::ALL, mox::LogHandler::ALL + 6), true, true);
    CapturingLogHandler levelOnly(std::vector<mox::LogLevel>(mox::LogHandler::ALL, mox::LogHandler::ALL + 6), false,
                                  true);
    CapturingLogHandler timeOnly(std::vector<mox::LogLevel>(mox::LogHandler::ALL, mox::LogHandler::ALL + 6), true,
                                 false);
    // Lists a level that has no name, so its prefix falls back to the number. The other three
    // handlers do not list 7 and therefore hold one message each.
    CapturingLogHandler odd({static_cast<mox::LogLevel>(7)}, false, true);
    mox::log(L"text", mox::LOG_ERROR);
    mox::log(L"seven", static_cast<mox::LogLevel>(7));

    EXPECT_THAT(levelOnly.messages(), ElementsAre(L"[error] text"));
    EXPECT_THAT(odd.messages(), ElementsAre(L"[7] seven"));
    ASSERT_EQ(full.messages().size(), 1u);
    EXPECT_TRUE(
        std::regex_match(full.messages()[0], std::wregex(LR"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] \[error\] text)")))
        << std::string(full.messages()[0].begin(), full.messages()[0].end());
    ASSERT_EQ(timeOnly.messages().size(), 1u);
    EXPECT_TRUE(
        std::regex_match(timeOnly.messages()[0], std::wregex(LR"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] text)")));
}

TEST(LogBackend, LevelNames) {
    // Values without a name, negative ones included, come out as decimal text.
    const std::pair<int, const wchar_t*> names[] = {{0, L"trace"},   {1, L"debug"}, {2, L"info"},
                                                    {3, L"warning"}, {4, L"error"}, {5, L"fatal"},
                                                    {1000, L"none"}, {7, L"7"},     {-1, L"-1"}};
    for (const auto& [value, name] : names)
        EXPECT_EQ(LogImpl::logSeverityName(static_cast<mox::LogLevel>(value)), name);
}

// The mox functions report a bad handler as a status, whereas LogImpl throws for the same mistake;
// both are checked with one handler.
TEST(LogBackend, RemovingTwiceFails) {
    CapturingLogHandler handler(std::vector<mox::LogLevel>{mox::LOG_INFO}, false, false, false);
    EXPECT_EQ(mox::addLogHandler(nullptr), mox::STATUS_ILLEGAL_LOG_HANDLER);
    EXPECT_EQ(mox::removeLogHandler(nullptr), mox::STATUS_ILLEGAL_LOG_HANDLER);
    LogImpl::addLogHandler(&handler);
    LogImpl::removeLogHandler(&handler);
    try {
        LogImpl::removeLogHandler(&handler);
        FAIL() << "second remove succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "could not find handler to remove");
    }
    EXPECT_EQ(mox::removeLogHandler(&handler), mox::STATUS_ILLEGAL_LOG_HANDLER);
    EXPECT_EQ(mox::log(nullptr, mox::LOG_INFO), mox::STATUS_ILLEGAL_VALUE);
}

TEST(LogBackend, AddingAnAttachedHandlerKeepsOneSink) {
    CapturingLogHandler observer;
    // Allocated on the heap so that it can be destroyed while logging goes on.
    auto* handler = new CapturingLogHandler(std::vector<mox::LogLevel>{mox::LOG_INFO}, false, false, false);
    EXPECT_EQ(mox::addLogHandler(handler), mox::STATUS_OK);
    // Adding again succeeds without a second delivery: "once" arrives one time, and a single
    // remove is enough to detach.
    EXPECT_EQ(mox::addLogHandler(handler), mox::STATUS_OK);
    mox::log(L"once", mox::LOG_INFO);
    EXPECT_THAT(handler->messages(), ElementsAre(L"once"));
    EXPECT_EQ(mox::removeLogHandler(handler), mox::STATUS_OK);
    delete handler;
    mox::log(L"after", mox::LOG_INFO); // must not reach the destroyed handler
    EXPECT_THAT(observer.messages(), ElementsAre(L"once", L"after"));
}

// Slow on purpose, so a record is often in flight while the handler is removed.
class SlowHandler : public CapturingLogHandler {
public:
    SlowHandler() : CapturingLogHandler({mox::LOG_INFO}, false, false, false) {}
    // Sleeps before recording, so each delivery stays open for at least 50 microseconds and still
    // touches the object at the end.
    void handleLogEvent(const wchar_t* message, mox::LogLevel level) override {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        CapturingLogHandler::handleLogEvent(message, level);
    }
};

// One thread logs without pause while this one attaches, detaches and deletes handlers. Deleting
// right after removal is valid only if removeLogHandler waits for a delivery already under way.
TEST(LogBackend, RemoveReturnsWithNoCallInFlight) {
    std::atomic<bool> stop{false};
    std::thread logger([&] {
        while (!stop)
            mox::log(L"busy", mox::LOG_INFO);
    });
    for (int i = 0; i < 200; ++i) {
        auto* handler = new SlowHandler;
        ASSERT_EQ(mox::addLogHandler(handler), mox::STATUS_OK);
        // Gives the logger thread time to enter the new handler, so that removal often meets a
        // running call.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_EQ(mox::removeLogHandler(handler), mox::STATUS_OK);
        delete handler; // a call still running here would be a use after free
    }
    // Must come before the join, since the logger loops until it sees the flag.
    stop = true;
    logger.join();
}

// A handler whose level array the test changes after attaching it.
class MutableLevelsHandler : public CapturingLogHandler {
public:
    MutableLevelsHandler() : CapturingLogHandler({}, false, false, false) {}
    // Replaces the empty list passed to the base constructor with the live array, so a later
    // change to levels would show if the backend asked again.
    const mox::LogLevel* getLevels(std::size_t* count) override {
        *count = 1;
        return levels;
    }
    mox::LogLevel levels[1] = {mox::LOG_INFO};
};

// The set holds info when attached and error afterwards. Info is still delivered and error is not,
// so filtering uses what was read at attachment.
TEST(LogBackend, HandlerLevelsAreReadWhenAttached) {
    MutableLevelsHandler handler;
    mox::addLogHandler(&handler);
    handler.levels[0] = mox::LOG_ERROR;
    mox::log(L"info", mox::LOG_INFO);
    mox::log(L"error", mox::LOG_ERROR);
    mox::removeLogHandler(&handler);
    EXPECT_THAT(handler.messages(), ElementsAre(L"info"));
}

// ----------------------------------------------------------------------------------------------
// Console and file sinks

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends descriptor 2 into a file for the life of the object.
class StderrCapture {
public:
    // The old descriptor is duplicated first, since dup2 replaces descriptor 2. The file's own
    // descriptor can then be closed because 2 keeps the file open.
    explicit StderrCapture(const std::filesystem::path& file) : path(file) {
        saved = dup(2);
        const int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so output written to stderr afterwards goes to the original
    // target and not to the file.
    std::string text() {
        restore();
        return readFile(path);
    }

private:
    // Setting saved to -1 makes a second call harmless, which is needed because the destructor
    // runs after text() has already restored.
    void restore() {
        if (saved >= 0) {
            dup2(saved, 2);
            ::close(saved);
            saved = -1;
        }
    }
    std::filesystem::path path;
    int saved = -1;
};

TEST(ConsoleSink, OneUtf8LinePerMessage) {
    // Declared before the capture and so destroyed after it: descriptor 2 is back in place before
    // the directory goes away.
    testsupport::TempDir dir;
    auto* console = mox::ConsoleLogHandler::create(mox::LogHandler::ALL, mox::LogHandler::ALL_COUNT);
    StderrCapture capture(dir.path() / "stderr");
    ASSERT_EQ(mox::addLogHandler(console), mox::STATUS_OK);
    mox::log(L"caf\u00e9 \U0001F600", mox::LOG_WARNING);
    // The message brings its own newline, and the pattern below allows no blank line after it.
    mox::log(L"ends with newline\n", mox::LOG_INFO);
    mox::log(L"still written", mox::LOG_ERROR);
    mox::removeLogHandler(console);
    console->destroy();
    const std::string text = capture.text();
    // The match covers the whole output, so extra text fails too. The byte escapes are the UTF-8
    // forms of U+00E9 (two bytes) and U+1F600 (four bytes).
    const std::regex expected(
        "\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\] \\[warning\\] caf\xC3\xA9 \xF0\x9F\x98\x80\n"
        "\\[[^\\]]+\\] \\[info\\] ends with newline\n"
        "\\[[^\\]]+\\] \\[error\\] still written\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(ConsoleSink, TimeStampsAreLocalTime) {
    // POSIX TZ offsets count westwards, so -05:30 means five and a half hours ahead of UTC. tzset
    // makes the C library take up the change.
    setenv("TZ", "XST-05:30", 1);
    tzset();
    testsupport::TempDir dir;
    auto* console = mox::ConsoleLogHandler::create(mox::LogHandler::ALL, mox::LogHandler::ALL_COUNT);
    StderrCapture capture(dir.path() / "stderr");
    mox::addLogHandler(console);
    // std::time may read a coarse clock that lags the logger's by a tick; read the precise one.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t before = now();
    mox::log(L"tz", mox::LOG_INFO);
    const std::time_t after = now();
    mox::removeLogHandler(console);
    console->destroy();
    const std::string text = capture.text();

    // UTC plus five and a half hours, formatted independently of the library.
    auto stampAt = [](std::time_t t) {
        // Adds 19800 seconds and then formats as UTC, so midnight UTC becomes 05:30:00 without
        // relying on the TZ setting.
        t += 5 * 3600 + 30 * 60;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "[%Y-%m-%d %H:%M:%S]", &tm);
        return std::string(buf);
    };
    bool matched = false;
    // The clock may move on to the next second during the log call, so each second from before to
    // after counts as a match.
    for (std::time_t t = before; t <= after; ++t)
        matched = matched || text.rfind(stampAt(t) + " [info] tz\n", 0) == 0;
    EXPECT_TRUE(matched) << text << " expected " << stampAt(before);
}

TEST(FileSink, CreatedAtTheFirstRecordAndWrittenAsUtf8) {
    testsupport::TempDir dir;
    // The "sub" directory does not exist yet, so the first record has to create it along with the
    // file.
    const auto path = dir.path() / "sub" / "log.txt";
    auto* file = mox::FileLogHandler::create(mox::LogHandler::ALL, mox::LogHandler::ALL_COUNT, path.wstring().c_str());
    ASSERT_EQ(mox::addLogHandler(file), mox::STATUS_OK);
    // Neither creating nor attaching the handler touches the disk.
    EXPECT_FALSE(std::filesystem::exists(path));
    mox::log(L"caf\u00e9 \U0001F600", mox::LOG_WARNING);
    mox::log(L"second\n", mox::LOG_INFO);
    EXPECT_TRUE(std::filesystem::exists(path));
    mox::removeLogHandler(file);
    file->destroy();

    const std::string text = readFile(path);
    EXPECT_TRUE(std::regex_match(text, std::regex("\\[[^\\]]+\\] \\[warning\\] caf\xC3\xA9 \xF0\x9F\x98\x80\n"
                                                  "\\[[^\\]]+\\] \\[info\\] second\n")))
        << text;
    // An outside strict decoder accepts the bytes.
    const std::string cmd =
        "python3 -c \"import sys; open(sys.argv[1],'rb').read().decode('utf-8','strict')\" '" + path.string() + "'";
    // Python exits with a non-zero status when strict decoding raises, so 0 means the file is
    // valid UTF-8.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(FileSink, NeverReachedCreatesNoFile) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "quiet.txt";
    // Info is outside this set, so the record does not reach the handler and the file is not
    // opened.
    const mox::LogLevel errorOnly[] = {mox::LOG_ERROR};
    auto* file = mox::FileLogHandler::create(errorOnly, 1, path.wstring().c_str());
    mox::addLogHandler(file);
    mox::log(L"info", mox::LOG_INFO);
    mox::removeLogHandler(file);
    file->destroy();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FileSink, PercentSignsInThePathAreLiteral) {
    testsupport::TempDir dir;
    // A sink that took the name as a pattern would expand %N or shrink %% to a single sign, and
    // the file would appear under another name.
    const auto path = dir.path() / "log%N-%%.txt";
    auto* file = mox::FileLogHandler::create(mox::LogHandler::ALL, mox::LogHandler::ALL_COUNT, path.wstring().c_str());
    mox::addLogHandler(file);
    mox::log(L"x", mox::LOG_INFO);
    mox::removeLogHandler(file);
    file->destroy();
    EXPECT_TRUE(std::filesystem::exists(path));
    // Counting entries rules out a second file next to the expected one.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(FileSink, UnwritableFileFailsTheLogCall) {
    testsupport::TempDir dir;
    // A directory already sits at the path, so opening it as a log file fails.
    std::filesystem::create_directory(dir.path() / "taken");
    auto* file = mox::FileLogHandler::create(mox::LogHandler::ALL, mox::LogHandler::ALL_COUNT,
                                             (dir.path() / "taken").wstring().c_str());
    mox::addLogHandler(file);
    // The failure shows up as a status from mox::log, while the same failure behind moxx::LogInfo
    // must not throw into the caller.
    EXPECT_EQ(mox::log(L"x", mox::LOG_INFO), mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_NO_THROW(moxx::LogInfo("formatter swallows it"));
    mox::removeLogHandler(file);
    file->destroy();
}

TEST(BuiltinHandlers, XmlAndConfiguration) {
    auto* console = mox::ConsoleLogHandler::create(mox::LogHandler::ALL, mox::LogHandler::ALL_COUNT);
    char buffer[512];
    std::size_t capacity = sizeof buffer;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    // Capacity is passed by pointer, so it is set again before each call. The items follow the
    // order of LogHandler::ALL, from fatal (5) down to trace (0).
    console->toXML(buffer, &capacity, &status);
    EXPECT_STREQ(buffer,
                 "<ConsoleLogHandler>\n\t<attribute key=\"logLevel\" type=\"int_array\"><item>5</item><item>4</item>"
                 "<item>3</item><item>2</item><item>1</item><item>0</item></attribute>\n</ConsoleLogHandler>");
    EXPECT_EQ(status, mox::STATUS_OK);
    capacity = 5;
    console->toXML(buffer, &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_OK); // built-in handlers report 0 even when cut
    console->destroy();

    // The handler keeps using this array, so it has to outlive the handler.
    mox::LogLevel levels[] = {mox::LOG_INFO};
    auto* file = mox::FileLogHandler::create(levels, 1, L"rel/a&b.log");
    // getPath gives the path back as passed, relative and with a plain ampersand; the escape
    // appears in the XML alone.
    EXPECT_STREQ(file->getPath(), L"rel/a&b.log");
    capacity = sizeof buffer;
    file->toXML(buffer, &capacity, &status);
    EXPECT_STREQ(buffer, "<FileLogHandler>\n\t<attribute key=\"logLevel\" type=\"int_array\"><item>2</item></attribute>"
                         "\n\t<attribute key=\"path\" value=\"rel/a&amp;b.log\" type=\"str\"/>\n</FileLogHandler>");
    levels[0] = mox::LOG_ERROR; // the array is not copied
    std::size_t count = 0;
    EXPECT_EQ(file->getLevels(&count)[0], mox::LOG_ERROR);
    // Both start as false, so the check passes only if getFormat writes them.
    bool d = false, l = false;
    file->getFormat(&d, &l);
    EXPECT_TRUE(d && l);
    file->destroy();
}

} // namespace
