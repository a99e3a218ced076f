/*
 * Checks how raw bytes turn into wide text, both through the free function and through the decoder
 * that reads a stream. The short cases pass bytes as integer lists and compare the whole resulting
 * string. The validity test builds a command line and our own verdicts in one loop, then has
 * Python judge the same byte rows. The last test covers what the decoder does to its result list
 * and warnings, on success and on a refusal.
 */
#include "moxx/CTString.h"
#include "resources/BuiltinDecoders.h"
#include "resources/TextStream.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"

#include <boost/locale/encoding_errors.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Takes ints so that character literals and hex bytes can share one list. Values must lie in 0 to
// 255, since the cast keeps just the low eight bits.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

std::wstring decode(std::initializer_list<int> values) {
    return resources::decodeText(bytesOf(values));
}

TEST(TextDecoding, LineEndsBecomeSingleLineFeeds) {
    EXPECT_EQ(decode({0xEF, 0xBB, 0xBF, 'a', 0x0D, 0x0A, 'b', 0x0D}), L"a\nb\n");
    // The first 0x0D stands alone and gives one line feed, the second pairs with the 0x0A after
    // it, so three bytes make two line feeds.
    EXPECT_EQ(decode({'a', 0x0D, 0x0D, 0x0A, 'b', 0x0A}), L"a\n\nb\n");
    EXPECT_EQ(decode({}), L"");
}

TEST(TextDecoding, ControlsAndCharactersBeyondTheBMPBecomeQuestionMarks) {
    EXPECT_EQ(decode({'a', 0x00, 0x09, 0x0B, 0x0C, 0x1F, 0x7F, 'b'}), L"a?\t????b");
    // U+1F600 in UTF-8, then U+00E9 and U+20AC (kept).
    EXPECT_EQ(decode({0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}), L"?\u00e9\u20ac");
}

TEST(TextDecoding, UTF16WithByteOrderMarks) {
    // Little endian, odd total length: the last byte is ignored.
    EXPECT_EQ(decode({0xFF, 0xFE, 'h', 0, 'i', 0, 0x0D, 0, 0x0A, 0, 'x'}), L"hi\n");
    // Big endian: high byte first.
    EXPECT_EQ(decode({0xFE, 0xFF, 0x20, 0xAC, 0, 'z'}), L"\u20acz");
    // A surrogate pair is one character beyond the BMP: one "?"; lone surrogates one each.
    EXPECT_EQ(decode({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 'a', 0}), L"?a");
    // Two high surrogates in a row do not pair, so each gives its own mark. The low one after the
    // "a" has no partner left and gives the last.
    EXPECT_EQ(decode({0xFF, 0xFE, 0x3D, 0xD8, 0x3D, 0xD8, 'a', 0, 0x00, 0xDE}), L"??a?");
    // Only a byte-order mark.
    EXPECT_EQ(decode({0xFF, 0xFE}), L"");
}

// Invalid UTF-8 is refused exactly where Python's strict decoder refuses it.
TEST(TextDecoding, UTF8ValidityAgreesWithPython) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not installed");
    // Rows sit on both sides of the limits: F4 8F BF BF is U+10FFFF and F4 90 80 80 lies one past
    // it, ED 9F BF is the last character before the surrogates and ED A0 80 the first surrogate.
    // No row may be empty, as it would vanish from the command line and shift the verdicts.
    const std::vector<std::vector<std::uint8_t>> table = {
        bytesOf({'a', 'b'}),
        bytesOf({0xC2, 0xA9}),
        bytesOf({0xE2, 0x82, 0xAC}),
        bytesOf({0xF0, 0x9F, 0x98, 0x80}),
        bytesOf({0xF4, 0x8F, 0xBF, 0xBF}),
        bytesOf({0x80}),
        bytesOf({0xBF, 'a'}),
        bytesOf({0xC0, 0x80}),
        bytesOf({0xC1, 0xBF}),
        bytesOf({0xE0, 0x80, 0x80}),
        bytesOf({0xE0, 0x9F, 0xBF}),
        bytesOf({0xF0, 0x80, 0x80, 0x80}),
        bytesOf({0xF0, 0x8F, 0xBF, 0xBF}),
        bytesOf({0xED, 0xA0, 0x80}),
        bytesOf({0xED, 0xBF, 0xBF}),
        bytesOf({0xED, 0x9F, 0xBF}),
        bytesOf({0xF4, 0x90, 0x80, 0x80}),
        bytesOf({0xF5, 0x80, 0x80, 0x80}),
        bytesOf({0xFF}),
        bytesOf({0xFE}),
        bytesOf({0xE2, 0x82}),
        bytesOf({'a', 0xE2}),
        bytesOf({0xC2, 'a'}),
        bytesOf({0xF8, 0x88, 0x80, 0x80, 0x80}),
        bytesOf({0xEF, 0xBF, 0xBF}),
        bytesOf({0xEE, 0x80, 0x80}),
    };
    std::string args;
    std::string ours;
    for (const auto& bytes : table) {
        args += " ";
        for (std::uint8_t b : bytes) {
            // Two hex digits and the terminating null.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            args += hex;
        }
        bool valid = true;
        try {
            resources::decodeText(bytes);
        } catch (const boost::locale::conv::conversion_error&) {
            valid = false;
        }
        ours += valid ? "ok\n" : "bad\n";
    }
    // Prints one verdict per argument in the wording used for ours, so the two reports can be
    // compared as whole strings.
    const std::string script = "import sys\n"
                               "for a in sys.argv[1:]:\n"
                               "  try:\n"
                               "    bytes.fromhex(a).decode('utf-8', 'strict'); print('ok')\n"
                               "  except UnicodeDecodeError: print('bad')\n";
    const auto result = testsupport::runCommand("python3 -c " + testsupport::shellQuote(script) + args);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(ours, result.output);
}

TEST(TextDecoder, EmptiesTheResultsAndAppendsOneText) {
    resources::TextDecoder decoder;
    std::istringstream stream("line\r\n");
    // Starts with two null entries, so a final size of one shows that old entries are removed and
    // not appended to.
    std::vector<std::shared_ptr<moxx::Content>> results{nullptr, nullptr};
    std::wstring warnings = L"w";
    decoder.decode(results, stream, nullptr, L"file:/a.txt", nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    const auto text = std::dynamic_pointer_cast<moxx::CTString>(results[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text->getString(), L"line\n");
    EXPECT_EQ(text->getString(), text->getString());
    EXPECT_EQ(warnings, L"w");

    std::istringstream invalid(std::string("\xC0\x80", 2));
    std::vector<std::shared_ptr<moxx::Content>> none;
    EXPECT_THROW(decoder.decode(none, invalid, nullptr, L"file:/b.txt", nullptr, warnings),
                 boost::locale::conv::conversion_error);
    EXPECT_TRUE(none.empty());
}

} // namespace
