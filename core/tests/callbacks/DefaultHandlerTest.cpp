/*
 * Checks the lines that the output callbacks write for errors, prints, reports and evaluated
 * values, down to their bytes. A shared table pairs a call with a Python expression; the table
 * becomes one script, python3 runs it once, and checkLines replays the calls on a memory output
 * and compares what was added with the script's pieces. The same table serves UTF-8 and UTF-16.
 * The other tests cover fixed sample lines, messages with no open block, reopening of rule blocks,
 * and messages sent to files, which are read after the output is destroyed.
 */
#include "OutputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace callbacks_test;
using mox::SimpleOutputCallbacks;

// One message and the text its line must have, as a python3 expression built from the line's
// printf-style format. "text" lines are written with writeString (line feeds become CR LF, then
// the stream's encoding); "bytes" lines go out as 8-bit bytes unchanged.
struct LineCase {
    // Takes the output as an argument, so one table can be replayed on outputs of different
    // encodings.
    std::function<mox::Status(mox::SimpleOutputCallbacks&)> call;
    // Holds no encoding step; expectationProgram wraps the expression in parentheses and appends
    // one.
    std::string python;
    // Only "bytes" is tested for; a different value takes the text path.
    const char* kind;
};

// The python program that prints each expected line, encoded for the stream, as one piece.
std::string expectationProgram(const std::vector<LineCase>& cases, const char* textCodec) {
    // A piece goes out as its decimal length, a line feed, then the data, so line feeds inside the
    // data cannot end it early: "hello\r\nworld" is announced as 12 bytes. Writing to
    // sys.stdout.buffer keeps Python from encoding or translating the output itself.
    std::string program = "import sys\nout = sys.stdout.buffer\n"
                          "def piece(data):\n    out.write(b'%d\\n' % len(data) + data)\n";
    // Pieces follow the order of the cases, because checkLines matches them by index.
    for (const LineCase& c : cases) {
        // kind is a plain pointer, so it becomes a string here to compare contents, not addresses.
        // The parentheses make replace and encode apply to the whole expression, which may be a
        // sum of strings. Line feeds are replaced before encoding, so in UTF-16 the added CR
        // becomes a two-byte unit too.
        if (std::string(c.kind) == "bytes")
            program += "piece((" + c.python + ").encode('latin-1'))\n";
        else
            program += "piece((" + c.python + ").replace('\\n', '\\r\\n').encode('" + textCodec + "'))\n";
    }
    return program;
}

// Sends each message into a memory output whose rule blocks are open and compares what each
// one added to its block with what python3 makes of the format.
void checkLines(const std::vector<LineCase>& cases, SimpleOutputCallbacks::StringEncoding encoding,
                const char* textCodec) {
    // Naming a generate error log makes it block 0, ahead of the three rule blocks opened next.
    auto out = memoryOutput(encoding, L"generate.log");
    ASSERT_EQ(out->openLumoErrorBlock(L"errors.txt"), mox::STATUS_OK);
    ASSERT_EQ(out->openLumoPrintBlock(L"print.txt"), mox::STATUS_OK);
    ASSERT_EQ(out->openLumoReportBlock(L"report.txt"), mox::STATUS_OK);
    // The loops below use the literal 4, so the count must hold before they index the blocks.
    ASSERT_EQ(out->getNumBlocks(), 4u);

    const auto expected = pythonPieces(expectationProgram(cases, textCodec));
    // Guards expected[i] below: a script that failed or printed too few pieces stops the test
    // here.
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The table does not say which block a message goes to, so the contents of all four are
        // kept before the call.
        std::vector<std::string> before;
        for (std::size_t b = 0; b < 4; ++b)
            before.push_back(blockBytes(*out, b));
        ASSERT_EQ(cases[i].call(*out), mox::STATUS_OK) << cases[i].python;
        // Collects the growth of the four blocks in block order. A line written to two blocks
        // would appear twice and fail the comparison.
        std::string added;
        for (std::size_t b = 0; b < 4; ++b) {
            const std::string now = blockBytes(*out, b);
            // The calls only append, so the text from the old size on is the new line.
            if (now != before[b])
                added += now.substr(before[b].size());
        }
        EXPECT_EQ(added, expected[i]) << cases[i].python;
    }
}

const std::vector<LineCase>& messageCases() {
    // Edge cases to keep: a null message prints "(null)", and an unknown error level gives an
    // empty label but still a line. lumoError keeps the low 8 bits of a character, so U+0141
    // arrives as 0x41, and its line feed gets no CR. Its -1 in the hex field is expected as
    // 0xffffffff, since Python would print a minus sign. lumoPrint adds no line feed of its own.
    // An index of 5000000000 cut to 32 bits would show as 705032704.
    static const std::vector<LineCase> cases = {
        {[](auto& o) { return o.generateError(3, mox::STATUS_FILE_WRITE_FAILED, L"x"); },
         R"py("error at shape %d (status %d): %s\n" % (3, 10, "x"))py", "text"},
        {[](auto& o) { return o.generateError(12345, static_cast<mox::Status>(-7), nullptr); },
         R"py("error at shape %d (status %d): %s\n" % (12345, -7, "(null)"))py", "text"},
        {[](auto& o) { return o.assetError(0, mox::LUMO_WARNING, L"k", L"u", L"m"); },
         R"py("%s %3u '%s' '%s' '%s'\n" % ("AssetWarning ", 0, "k", "u", "m"))py", "text"},
        {[](auto& o) { return o.assetError(1234, mox::LUMO_ERROR, L"tex/\u00e9.png", L"file:/a b", L"not found"); },
         R"py("%s %3u '%s' '%s' '%s'\n" % ("AssetError   ", 1234, "tex/\u00e9.png", "file:/a b", "not found"))py",
         "text"},
        // An index beyond 32 bits shows that size_t reaches the line whole.
        {[](auto& o) { return o.assetError(5000000000u, mox::LUMO_ERROR, L"k", L"u", L"m"); },
         R"py("%s %3u '%s' '%s' '%s'\n" % ("AssetError   ", 5000000000, "k", "u", "m"))py", "text"},
        {[](auto& o) { return o.evalString(5000000000u, 1, L"k", L"v"); },
         R"py("%3d %5d '%s' '%s' [evalString]\n" % (5000000000, 1, "k", "v"))py", "text"},
        {[](auto& o) { return o.assetError(5, static_cast<mox::LumoErrorLevel>(7), L"k", L"u", L"m"); },
         R"py("%s %3u '%s' '%s' '%s'\n" % ("", 5, "k", "u", "m"))py", "text"},
        {[](auto& o) { return o.lumoError(2, 17, mox::LUMO_ERROR, 5, 31, L"m"); },
         R"py("%s %3u %5d %4d 0x%8x %s\n" % ("LumoError   ", 2, 17, 5, 31, "m"))py", "bytes"},
        {[](auto& o) { return o.lumoError(1000, -3, mox::LUMO_WARNING, 12345, 0x7fffffff, L"\u00e9\u0141\nz"); },
         R"py("%s %3u %5d %4d 0x%8x %s\n" % ("LumoWarning ", 1000, -3, 12345, 0x7fffffff, "\u00e9\x41\nz"))py",
         "bytes"},
        {[](auto& o) { return o.lumoError(0, 0, mox::LUMO_INFO, -1, -1, L""); },
         R"py("%s %3u %5d %4d 0x%8x %s\n" % ("LumoInfo    ", 0, 0, -1, 0xffffffff, ""))py", "bytes"},
        {[](auto& o) { return o.lumoError(0, 0, static_cast<mox::LumoErrorLevel>(9), 1, 2, L"q"); },
         R"py("%s %3u %5d %4d 0x%8x %s\n" % ("", 0, 0, 1, 2, "q"))py", "bytes"},
        {[](auto& o) { return o.lumoPrint(0, 1, L"hello\nworld"); }, R"py("hello\nworld")py", "text"},
        {[](auto& o) { return o.lumoReportBool(1, 42, L"flag", true); },
         R"py("%3d %5d '%s' %s\n" % (1, 42, "flag", "true"))py", "text"},
        {[](auto& o) { return o.lumoReportFloat(1, 42, L"area", 1234567.891); },
         R"py("%3d %5d '%s' %g\n" % (1, 42, "area", 1234567.891))py", "text"},
        {[](auto& o) { return o.lumoReportFloat(1, 42, L"tiny", -0.000012345); },
         R"py("%3d %5d '%s' %g\n" % (1, 42, "tiny", -0.000012345))py", "text"},
        {[](auto& o) { return o.lumoReportString(7, 123456, L"name", L"a'b"); },
         R"py("%3d %5d '%s' '%s'\n" % (7, 123456, "name", "a'b"))py", "text"},
        {[](auto& o) { return o.evalBool(0, 3, L"b", false); },
         R"py("%3d %5d '%s' %s [evalBool]\n" % (0, 3, "b", "false"))py", "text"},
        {[](auto& o) { return o.evalFloat(0, 3, L"f", 0.1); },
         R"py("%3d %5d '%s' %.20g  [evalFloat]\n" % (0, 3, "f", 0.1))py", "text"},
        {[](auto& o) { return o.evalFloat(0, 3, L"f", 1e300); },
         R"py("%3d %5d '%s' %.20g  [evalFloat]\n" % (0, 3, "f", 1e300))py", "text"},
        {[](auto& o) { return o.evalString(0, 3, L"s", L"x\u00e9\U0001F600"); },
         R"py("%3d %5d '%s' '%s' [evalString]\n" % (0, 3, "s", "x\u00e9\U0001F600"))py", "text"},
        {[](auto& o) {
             // The last argument is the number of rows: 6 values in 2 rows give the header
             // "(2x3)".
             const double v[6] = {1, 2.5, -3, 0.1, 1e-30, 6};
             return o.evalFloatArray(4, 5, L"m", v, 6, 2);
         },
         R"py("%3d %5d '%s' (%dx%d) [" % (4, 5, "m", 2, 3) + ",".join("%.20g" % v for v in [1, 2.5, -3, 0.1, 1e-30, 6]) + "] [evalFloatArray]\n")py",
         "text"},
        {[](auto& o) {
             // One row is written as the plain count "(6)", not as "(1x6)".
             const double v[6] = {1, 2, 3, 4, 5, 6};
             return o.evalFloatArray(4, 5, L"m", v, 6, 1);
         },
         R"py("%3d %5d '%s' (%d) [" % (4, 5, "m", 6) + "1,2,3,4,5,6] [evalFloatArray]\n")py", "text"},
        {[](auto& o) {
             // Zero rows give the same plain header as one row. The case after this one passes a
             // null array with count 0, which still writes a line, with "(0)" and empty brackets.
             const double v[6] = {1, 2, 3, 4, 5, 6};
             return o.evalFloatArray(4, 5, L"m", v, 6, 0);
         },
         R"py("%3d %5d '%s' (%d) [" % (4, 5, "m", 6) + "1,2,3,4,5,6] [evalFloatArray]\n")py", "text"},
        {[](auto& o) { return o.evalFloatArray(4, 5, L"m", nullptr, 0, 0); },
         R"py("%3d %5d '%s' (%d) [" % (4, 5, "m", 0) + "] [evalFloatArray]\n")py", "text"},
        {[](auto& o) {
             // Three rows of one value give "(3x1)"; a single column does not fall back to the
             // plain count.
             const bool v[3] = {true, false, true};
             return o.evalBoolArray(0, 1, L"bs", v, 3, 3);
         },
         R"py("%3d %5d '%s' (%dx%d) [" % (0, 1, "bs", 3, 1) + "true,false,true] [evalBoolArray]\n")py", "text"},
        {[](auto& o) {
             // Array elements are joined without quotes, unlike the value that evalString writes.
             const wchar_t* v[2] = {L"a b", L"\u00e9"};
             return o.evalStringArray(0, 1, L"ss", v, 2, 0);
         },
         R"py("%3d %5d '%s' (%d) [" % (0, 1, "ss", 2) + "a b,\u00e9] [evalStringArray]\n")py", "text"},
    };
    return cases;
}

// Needs python3 on the machine; the assertion fails the test at once when it is absent.
TEST(DefaultHandler, LinesFollowTheirFormatsInUtf8) {
    ASSERT_TRUE(testsupport::haveProgram("python3"));
    checkLines(messageCases(), SimpleOutputCallbacks::SE_UTF8, "utf-8");
}

// The same lines in UTF-16 blocks; lumoError's 8-bit bytes are the same as in UTF-8.
TEST(DefaultHandler, LinesFollowTheirFormatsInUtf16) {
    ASSERT_TRUE(testsupport::haveProgram("python3"));
    // Python's "utf-16-le" writes no byte-order mark, as memory blocks have none; plain "utf-16"
    // would put one before each piece.
    checkLines(messageCases(), SimpleOutputCallbacks::SE_UTF16, "utf-16-le");
}

// Compares with literal text, so these formats are also pinned down without python3.
TEST(DefaultHandler, KnownTextsOfTheLines) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    ASSERT_EQ(out->openLumoReportBlock(L"r"), mox::STATUS_OK);
    ASSERT_EQ(out->evalFloat(0, 1, L"f", 0.1), mox::STATUS_OK);
    const double six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(out->evalFloatArray(0, 1, L"a", six, 6, 2), mox::STATUS_OK);
    ASSERT_EQ(out->evalFloatArray(0, 1, L"a", six, 6, 1), mox::STATUS_OK);
    // The array pointer is valid here but the count is 0, so no element may be read.
    ASSERT_EQ(out->evalFloatArray(0, 1, L"a", six, 0, 0), mox::STATUS_OK);
    // With no generate error log the report block is block 0. The value 0.1 shows 20 significant
    // digits, which exposes the nearest double, and two spaces stand before "[evalFloat]".
    EXPECT_EQ(blockBytes(*out, 0), "  0     1 'f' 0.10000000000000000555  [evalFloat]\r\n"
                                   "  0     1 'a' (2x3) [1,2,3,4,5,6] [evalFloatArray]\r\n"
                                   "  0     1 'a' (6) [1,2,3,4,5,6] [evalFloatArray]\r\n"
                                   "  0     1 'a' (0) [] [evalFloatArray]\r\n");
}

// A message whose block is not open is dropped and still reports success, so callers need not
// check which blocks are open.
TEST(DefaultHandler, MessagesForClosedStreamsWriteNothing) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8); // no generate error log
    const bool b[1] = {true};
    const double d[1] = {1};
    const wchar_t* s[1] = {L"s"};
    // Kept as a list because the same calls run twice: before a block was ever opened, and after
    // the three were closed.
    const std::vector<std::function<mox::Status()>> calls = {
        [&] { return out->generateError(0, mox::STATUS_OK, L"m"); },
        [&] { return out->assetError(0, mox::LUMO_ERROR, L"k", L"u", L"m"); },
        [&] { return out->lumoError(0, 0, mox::LUMO_ERROR, 0, 0, L"m"); },
        [&] { return out->lumoPrint(0, 0, L"p"); },
        [&] { return out->lumoReportBool(0, 0, L"k", true); },
        [&] { return out->lumoReportFloat(0, 0, L"k", 1); },
        [&] { return out->lumoReportString(0, 0, L"k", L"v"); },
        [&] { return out->evalBool(0, 0, L"k", true); },
        [&] { return out->evalFloat(0, 0, L"k", 1); },
        [&] { return out->evalString(0, 0, L"k", L"v"); },
        [&] { return out->evalBoolArray(0, 0, L"k", b, 1, 0); },
        [&] { return out->evalFloatArray(0, 0, L"k", d, 1, 0); },
        [&] { return out->evalStringArray(0, 0, L"k", s, 1, 0); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(call(), mox::STATUS_OK);
    // A message does not create its block on demand.
    EXPECT_EQ(out->getNumBlocks(), 0u);

    // Opened and closed again: still nothing is written into the closed blocks.
    ASSERT_EQ(out->openLumoErrorBlock(L"e"), mox::STATUS_OK);
    ASSERT_EQ(out->openLumoPrintBlock(L"p"), mox::STATUS_OK);
    ASSERT_EQ(out->openLumoReportBlock(L"r"), mox::STATUS_OK);
    EXPECT_EQ(out->closeLumoErrorBlock(), mox::STATUS_OK);
    EXPECT_EQ(out->closeLumoPrintBlock(), mox::STATUS_OK);
    EXPECT_EQ(out->closeLumoReportBlock(), mox::STATUS_OK);
    EXPECT_EQ(out->closeLumoReportBlock(), mox::STATUS_OK); // not open: 0
    for (const auto& call : calls)
        EXPECT_EQ(call(), mox::STATUS_OK);
    // Closed blocks stay in the list, so indices 0 to 2 are still valid and can be read.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(blockBytes(*out, i), "") << "block " << i;

    // Info-level asset errors are never written and report 1.
    ASSERT_EQ(out->openLumoErrorBlock(L"e2"), mox::STATUS_OK);
    // The error block is open at this point, so the level alone causes the refusal.
    EXPECT_EQ(out->assetError(0, mox::LUMO_INFO, L"k", L"u", L"m"), mox::STATUS_UNSPECIFIED_ERROR);
    // Index 3, because the closed blocks e, p and r keep 0 to 2.
    EXPECT_EQ(blockBytes(*out, 3), "");
}

TEST(DefaultHandler, RuleBlocksOpenOnceAndCarryTheirEncoders) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    ASSERT_EQ(out->openLumoErrorBlock(L"e.txt"), mox::STATUS_OK);
    ASSERT_EQ(out->openLumoPrintBlock(L"p.txt"), mox::STATUS_OK);
    ASSERT_EQ(out->openLumoReportBlock(L"r.txt"), mox::STATUS_OK);
    // A second open while the block is open succeeds but is ignored: "other.txt" adds no block,
    // and the count stays 3.
    EXPECT_EQ(out->openLumoPrintBlock(L"other.txt"), mox::STATUS_OK);
    ASSERT_EQ(out->getNumBlocks(), 3u);
    // Listed in the order of the opens above, which is also the order of the block indices.
    const std::pair<const wchar_t*, mox::ContentType> expected[] = {
        {L"com.vorn.mox.core.LumoErrorEncoder", mox::CT_LUMOERROR},
        {L"com.vorn.mox.core.LumoPrintEncoder", mox::CT_LUMOPRINT},
        {L"com.vorn.mox.core.LumoReportEncoder", mox::CT_LUMOREPORT},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(out->getBlockEncoderId(i), expected[i].first);
        EXPECT_EQ(out->getBlockContentType(i), expected[i].second);
    }
    ASSERT_EQ(out->lumoPrint(0, 0, L"one"), mox::STATUS_OK);
    EXPECT_EQ(blockBytes(*out, 1), "one");

    // Closing marks the block closed (its indices recorded as none); a new open makes a new block.
    ASSERT_EQ(out->closeLumoPrintBlock(), mox::STATUS_OK);
    // A non-null pointer with count 0 tells a closed block from one never closed, whose pointer is
    // null.
    EXPECT_NE(out->getBlockInitialShapeIndices(1), nullptr);
    EXPECT_EQ(out->getBlockInitialShapeIndicesCount(1), 0u);
    ASSERT_EQ(out->openLumoPrintBlock(L"p2.txt"), mox::STATUS_OK);
    ASSERT_EQ(out->lumoPrint(0, 0, L"two"), mox::STATUS_OK);
    // The closed print block keeps index 1 and its text; the reopened one is appended as index 3.
    ASSERT_EQ(out->getNumBlocks(), 4u);
    EXPECT_STREQ(out->getBlockName(3), L"p2.txt");
    EXPECT_EQ(blockBytes(*out, 1), "one");
    EXPECT_EQ(blockBytes(*out, 3), "two");
}

// The file output writes the rule blocks as files of its folder, and a failed open of a block
// is reported and leaves it closed.
TEST(DefaultHandler, RuleBlocksOfTheFileOutput) {
    testsupport::TempDir dir;
    {
        // The inner scope destroys the output before the files are read, which closes the generate
        // log that no call here closes.
        auto out = fileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF16, L"generate.log");
        ASSERT_EQ(out->openLumoErrorBlock(L"LumoError.txt"), mox::STATUS_OK);
        // The folder "missing" does not exist, so the open fails; evalBool must then behave as for
        // a block that was never opened.
        ASSERT_EQ(out->openLumoReportBlock(L"missing/LumoReport.txt"), mox::STATUS_COULD_NOT_OPEN_FILE);
        EXPECT_EQ(out->evalBool(0, 0, L"k", true), mox::STATUS_OK);
        ASSERT_EQ(out->lumoError(2, 17, mox::LUMO_ERROR, 5, 31, L"m"), mox::STATUS_OK);
        ASSERT_EQ(out->generateError(1, mox::STATUS_OK, L"g"), mox::STATUS_OK);
        ASSERT_EQ(out->closeLumoErrorBlock(), mox::STATUS_OK);
        // Sent after the close, so "late" must not show up in the file compared below.
        EXPECT_EQ(out->lumoError(2, 17, mox::LUMO_ERROR, 5, 31, L"late"), mox::STATUS_OK);
    }
    // The file starts with the UTF-16 mark, yet lumoError's line follows as 8-bit bytes with a
    // lone line feed. "0x%8x" pads with spaces, so 31 becomes "0x      1f".
    EXPECT_EQ(fileBytes(dir.path() / "LumoError.txt"), "\xFF\xFE"
                                                       "LumoError      2    17    5 0x      1f m\n");
    // Decoding as "UTF-16" lets iconv take the byte order from the mark and drop it from the
    // result.
    const std::string expectedLog = iconvToUTF8(fileBytes(dir.path() / "generate.log"), "UTF-16");
    EXPECT_EQ(expectedLog, "error at shape 1 (status 0): g\r\n");
}

} // namespace
