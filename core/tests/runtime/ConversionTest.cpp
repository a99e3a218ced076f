#include "mox/StringUtils.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace su = util::StringUtils;

const std::wstring samples[] = {
    L"", L"plain", L"caf\u00e9", L"\u4e2d\u6587\u5b57", L"\U0001F600 \U00010348 end", L"\uFFFD\u00ff\u0100"};

TEST(Conversions, RoundTripsKeepEveryCodePoint) {
    for (const auto& s : samples) {
        EXPECT_EQ(su::fromUTF8(su::toUTF8(s)), s);
        EXPECT_EQ(su::toOSWide(su::toOSNarrow(s)), s);

        std::size_t narrowSize = 64;
        char narrow[64];
        mox::StringUtils::toUTF8FromUTF16(s.c_str(), narrow, &narrowSize);
        std::size_t wideSize = 64;
        wchar_t wide[64];
        mox::StringUtils::toUTF16FromUTF8(narrow, wide, &wideSize);
        EXPECT_EQ(std::wstring(wide), s);

        narrowSize = 64;
        mox::StringUtils::toOSNarrowFromUTF16(s.c_str(), narrow, &narrowSize);
        wideSize = 64;
        mox::StringUtils::toUTF16FromOSNarrow(narrow, wide, &wideSize);
        EXPECT_EQ(std::wstring(wide), s);
    }
    EXPECT_EQ(su::toUTF8(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(su::toUTF8(L"\u4e2d"), "\xE4\xB8\xAD");
}

TEST(Conversions, InvalidInputIsDroppedOrReplacedNeverFails) {
    // Strict UTF-8: bad units disappear.
    EXPECT_EQ(su::fromUTF8("a\x80z"), L"az");
    EXPECT_EQ(su::fromUTF8("a\xE4\xB8z"), L"az");             // truncated sequence
    EXPECT_EQ(su::fromUTF8("\xC0\xAF|\xED\xA0\x80|"), L"||"); // overlong, encoded surrogate
    EXPECT_EQ(su::fromUTF8("\xF4\x90\x80\x80"), L"");         // above U+10FFFF
    const wchar_t withSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    EXPECT_EQ(su::toUTF8(withSurrogate), "ab");

    // Code page: one U+FFFD per bad sequence, "?" for what UTF-8 cannot hold.
    EXPECT_EQ(su::toOSWide("a\x80z\xE4\xB8"), L"a\uFFFDz\uFFFD");
    const wchar_t unrepresentable[] = {static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0x110000), L'x', 0};
    EXPECT_EQ(su::toOSNarrow(unrepresentable), "??x");

    // Both stop at an embedded null.
    EXPECT_EQ(su::toOSNarrow(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(su::toOSWide(std::string("ab\0cd", 5)), L"ab");
}

TEST(Conversions, SmallHelpers) {
    EXPECT_EQ(su::toHexByte(255), "FF");
    EXPECT_EQ(su::toHexByte(256), "00");
    EXPECT_EQ(su::toHexByte(10), "0A");
    EXPECT_EQ(su::toASCII(L"\u0141a"), "\x41\x61");
    EXPECT_EQ(su::decimalDigits(), L"0123456789");
    EXPECT_EQ(su::hexDigits(), "0123456789ABCDEF");
    EXPECT_TRUE(su::emptyWString().empty());
}

TEST(PublicConversions, CapacityRules) {
    char narrow[8] = "#######";
    std::size_t size = 3;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    mox::StringUtils::toUTF8FromUTF16(L"\u00e9", narrow, &size, &status);
    EXPECT_EQ(std::string(narrow, 3), std::string("\xC3\xA9\0", 3));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(status, mox::STATUS_OK);

    size = 2;
    mox::StringUtils::toUTF8FromUTF16(L"\u00e9", narrow, &size, &status);
    EXPECT_EQ(std::string(narrow, 2), std::string("\xC3\0", 2));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);

    wchar_t wide[4];
    size = 4;
    mox::StringUtils::toUTF16FromUTF8("", wide, &size, &status);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(wide[0], L'\0');

    size = 0;
    mox::StringUtils::toUTF16FromOSNarrow("abc", wide, &size, &status);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
}

TEST(PercentEncode, KeepsUnreservedAndReservedCharacters) {
    EXPECT_EQ(moxx::URIUtils::percentEncode(std::string("/:?#@!$&'()*+,;=-._~azAZ09")), "/:?#@%21$&'()*+,;=-._~azAZ09");
    EXPECT_EQ(moxx::URIUtils::percentEncode(std::string("% [")), "%25%20%5B");
    EXPECT_EQ(moxx::URIUtils::percentEncode(std::wstring(L"\u00e9")), L"%C3%A9");

    char out[16];
    std::size_t size = sizeof out;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    mox::StringUtils::percentEncode("a b", out, &size, &status);
    EXPECT_STREQ(out, "a%20b");
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(status, mox::STATUS_OK);
}

} // namespace
