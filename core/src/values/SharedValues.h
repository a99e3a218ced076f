#pragma once

#include "values/ValueTypes.h"

#include <string>

// Constant values that the value builtins share instead of allocating: each exists once per
// process and is never changed.
namespace values {

const vm::StringRef& emptyString();
const vm::StringRef& trueText();
const vm::StringRef& falseText();
inline const vm::StringRef& boolText(bool value) {
    return value ? trueText() : falseText();
}

// The rule language's absent string: the single code point U+E000.
constexpr wchar_t NULL_STRING_UNIT = L'\uE000';
inline bool isNullString(const std::wstring& s) {
    return s.size() == 1 && s[0] == NULL_STRING_UNIT;
}

// The one-row array holding one empty string.
const vm::StringArrayRef& singleEmptyStringArray();

// The text of a string element; an absent element reads as the empty string.
inline const std::wstring& textOf(const vm::StringRef& s) {
    return s ? *s : *emptyString();
}

} // namespace values
