#include "RecordingOutput.h"

#include "common/OutputCallbackStream.h"

#include <gtest/gtest.h>

#include <locale>

namespace {

using codecstest::RecordingOutput;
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

// A host locale with a comma as decimal point and grouped thousands.
struct CommaNumbers : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(OutputCallbackStream, NumbersIgnoreTheGlobalLocale) {
    RecordingOutput output;
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    {
        common::OutputCallbackStream out(&output, 1);
        out << 1000.5 << L' ' << 1234567;
    }
    std::locale::global(previous);
    EXPECT_EQ(output.strings.at(0), L"1000.5 1234567");
}

} // namespace
