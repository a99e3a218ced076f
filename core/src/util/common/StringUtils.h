#pragma once

#include <string>
#include <string_view>

// Text conversions used inside both libraries. Wide strings hold Unicode code points; the
// platform's narrow code page is UTF-8.
namespace util::StringUtils {

// Wide to the narrow code page. A surrogate code point or a value above U+10FFFF becomes "?".
// The text is cut at an embedded null. Never fails.
std::string toOSNarrow(const std::wstring& s);
// Narrow code page to wide. Each invalid UTF-8 sequence becomes U+FFFD. The text is cut at an
// embedded null. Never fails.
std::wstring toOSWide(const std::string& s);

// Strict UTF-8 conversions: invalid or truncated sequences and surrogate code points are
// dropped.
std::string toUTF8(std::wstring_view s);
std::wstring fromUTF8(std::string_view s);

// Each wide unit becomes its low byte.
std::string toASCII(const std::wstring& s);
// Two upper-case hexadecimal digits of the value's low byte.
std::string toHexByte(unsigned int value);

const std::wstring& emptyWString();
const std::wstring& decimalDigits();
const std::string& hexDigits();

// Appends the rule language's text of a number.
void formatNumber(std::wstring& out, double value);

} // namespace util::StringUtils
