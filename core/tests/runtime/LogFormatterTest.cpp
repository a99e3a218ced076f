/*
 * Pins how a LogFormatter turns a format, an optional prefix and arguments fed with % into one log
 * message. Most tests use a temporary, whose message is written when it is destroyed at the end of
 * the statement, so the captured text can be checked on the next line. Errors in the format
 * surface as exceptions from Boost.Format.
 */
#include "moxx/LogFormatter.h"
#include "testsupport/CapturingLogHandler.h"

#include <boost/format/exceptions.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::CapturingLogHandler;

std::wstring lastMessage(const CapturingLogHandler& capture) {
    const auto messages = capture.messages();
    // The marker makes a missing message fail the comparison instead of calling back() on an empty
    // vector.
    return messages.empty() ? L"<nothing logged>" : messages.back();
}

TEST(LogFormatter, PrefixesAndFormatTexts) {
    CapturingLogHandler capture;
    // Without a format, the argument itself becomes the message.
    moxx::LogFormatter(mox::LOG_INFO) % std::wstring(L"only");
    EXPECT_EQ(lastMessage(capture), L"only");
    moxx::LogFormatter(mox::LOG_INFO, "%1% failed", "Decoder") % "x";
    EXPECT_EQ(lastMessage(capture), L"Decoder: x failed");
    // An empty std::string and a null pointer both mean no prefix, but an empty literal still adds
    // the colon and space.
    moxx::LogFormatter(mox::LOG_INFO, std::string("%1% failed"), std::string()) % "x";
    EXPECT_EQ(lastMessage(capture), L"x failed");
    moxx::LogFormatter(mox::LOG_INFO, "%1% failed", "") % "x";
    EXPECT_EQ(lastMessage(capture), L": x failed");
    moxx::LogFormatter(mox::LOG_INFO, "%1% failed", nullptr) % "x";
    EXPECT_EQ(lastMessage(capture), L"x failed");
    moxx::LogFormatter(mox::LOG_INFO, std::wstring(L"w %1%"), std::string("p")) % 1;
    EXPECT_EQ(lastMessage(capture), L"p: w 1");
    moxx::LogFormatter(mox::LOG_INFO, L"w %1%", L"wp") % 2;
    EXPECT_EQ(lastMessage(capture), L"wp: w 2");
    moxx::LogFormatter(mox::LOG_INFO, "100%% plain");
    EXPECT_EQ(lastMessage(capture), L"100% plain");
    moxx::LogFormatter(mox::LOG_INFO, "%1% and %1%") % "x";
    EXPECT_EQ(lastMessage(capture), L"x and x");
}

TEST(LogFormatter, DirectivesApplyToTheValue) {
    CapturingLogHandler capture;
    moxx::LogFormatter(mox::LOG_INFO, "%s = %d") % std::wstring(L"n") % 5;
    EXPECT_EQ(lastMessage(capture), L"n = 5");
    moxx::LogFormatter(mox::LOG_INFO, "%.2f") % 1.5;
    EXPECT_EQ(lastMessage(capture), L"1.50");
    moxx::LogFormatter(mox::LOG_INFO, "%5d") % 42;
    EXPECT_EQ(lastMessage(capture), L"   42");
    // Width 6 with left alignment pads "ab" with four spaces before the bar.
    moxx::LogFormatter(mox::LOG_INFO, "%-6ls|") % L"ab";
    EXPECT_EQ(lastMessage(capture), L"ab    |");
    moxx::LogFormatter(mox::LOG_INFO, "%x") % 255u;
    EXPECT_EQ(lastMessage(capture), L"ff");
    moxx::LogFormatter(mox::LOG_INFO, "%zu items") % std::size_t(7);
    EXPECT_EQ(lastMessage(capture), L"7 items");
}

TEST(LogFormatter, ArgumentRendering) {
    CapturingLogHandler capture;
    const char* nullText = nullptr;
    // Character types print as numbers, so 'A' gives 65 just like the unsigned char 65, and a null
    // string pointer gives "(null)".
    moxx::LogFormatter(mox::LOG_INFO, "%1% %2% %3% %4%") % nullText % static_cast<unsigned char>(65) % 'A' %
        static_cast<signed char>(-3);
    EXPECT_EQ(lastMessage(capture), L"(null) 65 65 -3");
    // Enumerators render as their numeric values.
    moxx::LogFormatter(mox::LOG_INFO, "%1% %2%") % mox::STATUS_KEY_NOT_FOUND % mox::LOG_WARNING;
    EXPECT_EQ(lastMessage(capture), L"23 3");
    // Narrow text is decoded as UTF-8: the two bytes C3 A9 become the one character U+00E9.
    moxx::LogFormatter(mox::LOG_INFO, "%1%") % std::string("caf\xC3\xA9");
    EXPECT_EQ(lastMessage(capture), L"caf\u00e9");
    moxx::LogFormatter(mox::LOG_INFO, "%1%") % 0.1;
    EXPECT_EQ(lastMessage(capture), L"0.1");
}

TEST(LogFormatter, Vectors) {
    CapturingLogHandler capture;
    // A vector shows its size and pads the brackets with spaces, so an empty one keeps a single
    // space inside them. Arrays passed to log() have a different layout without that padding.
    moxx::LogFormatter(mox::LOG_INFO, "%1%") % std::vector<std::string>{"a", "b"};
    EXPECT_EQ(lastMessage(capture), L"(2) [ a, b ]");
    moxx::LogFormatter(mox::LOG_INFO, "%1%") % std::vector<std::string>{};
    EXPECT_EQ(lastMessage(capture), L"(0) [ ]");
    moxx::LogFormatter(mox::LOG_INFO, "%1%") % std::vector<std::wstring>{L"\u4e2d"};
    EXPECT_EQ(lastMessage(capture), L"(1) [ \u4e2d ]");
    moxx::LogFormatter(mox::LOG_INFO, "%1%") % std::vector<double>{1.5, 2};
    EXPECT_EQ(lastMessage(capture), L"(2) [ 1.5, 2 ]");

    const std::uint32_t values[] = {1, 2, 3};
    moxx::LogFormatter(mox::LOG_INFO, "%1%").log(values, 3);
    EXPECT_EQ(lastMessage(capture), L"array(3) [1, 2, 3]");
    moxx::LogFormatter(mox::LOG_INFO, "%1%").log(values, 0);
    EXPECT_EQ(lastMessage(capture), L"array(0) []");
}

TEST(LogFormatter, ExceptionConstructors) {
    CapturingLogHandler capture;
    moxx::LogFormatter(mox::LOG_ERROR, std::runtime_error("bad"));
    EXPECT_EQ(lastMessage(capture), L"bad");
    // With an exception argument the text is not parsed as a format: "%1%" stays as it is, and
    // what() is appended directly, which is why the text ends in a space.
    moxx::LogFormatter(mox::LOG_ERROR, std::string("Decoding failed: %1% "), std::runtime_error("bad"));
    EXPECT_EQ(lastMessage(capture), L"Decoding failed: %1% bad");
}

TEST(LogFormatter, FormatErrors) {
    CapturingLogHandler capture;
    // A malformed format throws from the constructor, so no message is left to write, as the empty
    // capture confirms.
    EXPECT_THROW(moxx::LogFormatter(mox::LOG_INFO, "broken %"), boost::io::bad_format_string);
    EXPECT_THROW(moxx::LogFormatter(mox::LOG_INFO, "%1"), boost::io::bad_format_string);
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_THROW(moxx::LogFormatter(mox::LOG_INFO, static_cast<const char*>(nullptr)), std::invalid_argument);

    // One argument too many throws, and what was fed is still written.
    EXPECT_THROW(moxx::LogFormatter(mox::LOG_INFO, "%1%") % 1 % 2, boost::io::too_many_args);
    EXPECT_EQ(lastMessage(capture), L"1");

    // Unfed placeholders render empty; the message is kept.
    moxx::LogFormatter(mox::LOG_INFO, "a %1% b %2%") % 7;
    EXPECT_EQ(lastMessage(capture), L"a 7 b ");
}

// Makes getMessage and the inherited constructors public, so the text can be read without logging
// it.
class ReadableFormatter : public moxx::LogFormatter {
public:
    using moxx::LogFormatter::getMessage;
    using moxx::LogFormatter::LogFormatter;
};

TEST(LogFormatter, GetMessageRequiresEveryArgument) {
    CapturingLogHandler capture;
    // A named object, so it writes its message at the end of the test. It is declared after the
    // capture and is therefore destroyed while the capture still exists.
    ReadableFormatter f(mox::LOG_DEBUG, "%1%-%2%");
    f % 1;
    // Stricter than the write on destruction, which renders missing arguments as empty. The failed
    // call leaves the formatter usable, and feeding 2 completes it.
    EXPECT_THROW(f.getMessage(), boost::io::too_few_args);
    f % 2;
    EXPECT_EQ(f.getMessage(), L"1-2");
}

TEST(LogFwd, FixesTheLevelAndKeepsChaining) {
    CapturingLogHandler capture;
    // Feeds a number and then a wide string, showing that the shortcut accepts chained arguments
    // as the full formatter does.
    moxx::LogWarning("%1%/%2%") % 1 % L"two";
    moxx::LogError("e");
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, mox::LOG_WARNING);
    EXPECT_EQ(entries[0].message, L"1/two");
    EXPECT_EQ(entries[1].level, mox::LOG_ERROR);
}

} // namespace
