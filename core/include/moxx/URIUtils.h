#pragma once

#include "mox/API.h"

#include <string>

namespace moxx::URIUtils {

// Percent-encodes every byte except the unreserved characters and the reserved characters
// ":/?#@!$&'()*+,;=", with upper-case hexadecimal digits.
MOX_CORE_API std::string percentEncode(const std::string& utf8);
// The same on the UTF-8 form of the text (invalid units skipped); the result is ASCII.
MOX_CORE_API std::wstring percentEncode(const std::wstring& text);

} // namespace moxx::URIUtils
