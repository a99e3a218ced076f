#pragma once

#include <string>

namespace resources {

// The number a text holds: a real number (optional sign, digits with an optional point, a
// leading or trailing point allowed, an optional exponent; "nan" optionally followed by a
// parenthesised text, "inf", "infinity", case-insensitive) with white space around it; failing
// that, the digits that follow its leading spaces; failing that, a quiet NaN. White space is
// that of the C locale (space, tab, line feed, vertical tab, form feed, carriage return).
double parseNumber(const std::wstring& text);

// A copy of the text cut at the first character after its leading spaces (U+0020 only) that is
// not a decimal digit; the leading spaces stay.
std::wstring keepLeadingDigits(const std::wstring& text);

} // namespace resources
