/*
 * Checks how a text stream over output callbacks hands its text on: characters collect in a put
 * area and reach writeString when it is full, at a flush, at a position query or when the stream
 * is destroyed. The tests write into a RecordingOutput and compare the strings and calls it kept.
 * Many streams live in an inner block that must end before the expectations, since text still
 * buffered has not reached the recorder.
 */
#include "RecordingOutput.h"

#include "common/OutputCallbackStream.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

namespace {

using codecstest::RecordingOutput;
// The most characters one writeString call carries: a text of this length arrives in one piece,
// and one more character starts a second.
constexpr std::size_t FULL = 8388607;

TEST(OutputCallbackStream, NoTextGivesNoCall) {
    RecordingOutput output;
    { common::OutputCallbackStream out(&output, 1); }
    EXPECT_TRUE(output.calls.empty());
}

TEST(OutputCallbackStream, ChunksOfTheFullPutArea) {
    RecordingOutput output;
    const std::wstring text(FULL, L'a');
    {
        common::OutputCallbackStream out(&output, 1);
        out << text;
    }
    ASSERT_EQ(output.strings.size(), 1u);
    EXPECT_EQ(output.strings[0].size(), FULL);

    RecordingOutput more;
    {
        common::OutputCallbackStream out(&more, 1);
        out << text << L'b';
    }
    ASSERT_EQ(more.strings.size(), 2u);
    EXPECT_EQ(more.strings[0].size(), FULL);
    EXPECT_EQ(more.strings[1], L"b");
}

TEST(OutputCallbackStream, NulCharactersAreDroppedOnEveryPath) {
    RecordingOutput output;
    {
        common::OutputCallbackStream out(&output, 1);
        // The length is passed because the literal alone would end at its NUL. Eight characters go
        // in over the four calls, and the three NULs vanish without splitting the text.
        out << std::wstring(L"a\0b", 3);
        out.put(L'\0');
        out << L'c';
        out.write(L"d\0e", 3);
    }
    ASSERT_EQ(output.strings.size(), 1u);
    EXPECT_EQ(output.strings[0], L"abcde");
}

TEST(OutputCallbackStream, ASeekDeliversFirstThenAsksForThePosition) {
    RecordingOutput output;
    common::OutputCallbackStream out(&output, 1);
    out << L"abc";
    // The stream is still alive, so only this query can have pushed the three characters out; they
    // must go first for the position to count them.
    const auto position = out.tellp();
    EXPECT_EQ(static_cast<std::int64_t>(position), 3);
    EXPECT_EQ(output.calls, (std::vector<std::wstring>{L"writeString", L"seek 0 1", L"tell"}));
    EXPECT_EQ(output.strings[0], L"abc");
}

TEST(OutputCallbackStream, AFailedWriteLeavesTheStreamBad) {
    RecordingOutput output;
    output.failWriteAt = 0;
    common::OutputCallbackStream out(&output, 1);
    out << std::wstring(FULL, L'a') << L"bc";
    EXPECT_TRUE(out.bad());
    out << L"more";
    EXPECT_FALSE(out.delivered());
    // A flush failure alone is seen too.
    RecordingOutput later;
    later.failWriteAt = 0;
    common::OutputCallbackStream small(&later, 1);
    small << L"x";
    small.flush();
    EXPECT_FALSE(small.delivered());
}

// ASCII text handed over narrow reaches the callbacks in the same writeString calls as the same
// characters written wide: NULs dropped, chunks of the full put area, wide text in between.
TEST(OutputCallbackStream, AsciiTextGivesTheCallsOfTheWideText) {
    const std::string big(FULL - 2, 'x');
    // With the wide character after each part, the third case holds FULL - 1 characters when
    // "abcd" arrives, so the chunk boundary falls inside that part. The fourth fills the area
    // exactly, and the fifth spans three chunks.
    const std::vector<std::vector<std::string>> cases = {{"v 1.000 2.000\n"},
                                                         {std::string("a\0b", 3), std::string(1, '\0'), "c"},
                                                         {big, "abcd", "e"},
                                                         {big + "ab", "c"},
                                                         {std::string(2 * FULL + 5, 'y')},
                                                         {"", "z"}};
    for (const auto& parts : cases) {
        RecordingOutput wide;
        RecordingOutput narrow;
        {
            common::OutputCallbackStream wideOut(&wide, 1);
            common::OutputCallbackStream narrowOut(&narrow, 1);
            for (const std::string& part : parts) {
                const std::wstring widened(part.begin(), part.end());
                wideOut.write(widened.data(), static_cast<std::streamsize>(widened.size()));
                wideOut << L"\u00e9";
                narrowOut.writeAscii(part.data(), part.size());
                narrowOut << L"\u00e9";
            }
            EXPECT_TRUE(narrowOut.delivered());
        }
        EXPECT_EQ(narrow.strings, wide.strings) << parts.size();
        EXPECT_EQ(narrow.calls, wide.calls);
    }
}

TEST(OutputCallbackStream, AFailedChunkOfAsciiTextLeavesTheStreamBad) {
    RecordingOutput output;
    output.failWriteAt = 0;
    common::OutputCallbackStream out(&output, 1);
    const std::string text(FULL + 2, 'a');
    out.writeAscii(text.data(), text.size());
    EXPECT_TRUE(out.bad());
    out.writeAscii("more", 4);
    EXPECT_FALSE(out.delivered());
    // The failed call is recorded too, so one string shows that neither the last two characters
    // nor the later text was tried.
    EXPECT_EQ(output.strings.size(), 1u);
}

// A host locale with a comma as decimal point and grouped thousands.
struct CommaNumbers : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    // The char value 3, not the digit: groups of three, repeated. A stream that followed this
    // locale would print 1.000,5 and 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(OutputCallbackStream, NumbersIgnoreTheGlobalLocale) {
    RecordingOutput output;
    // Set before the stream exists, because a stream takes the global locale when it is
    // constructed. The new locale owns the facet.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    {
        common::OutputCallbackStream out(&output, 1);
        out << 1000.5 << L' ' << 1234567;
    }
    std::locale::global(previous);
    EXPECT_EQ(output.strings.at(0), L"1000.5 1234567");
}

} // namespace
