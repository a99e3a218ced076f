#pragma once

#include <cstddef>
#include <string>

namespace util {

// Base64 of RFC 4648: alphabet A-Z a-z 0-9 + /, a last group of one or two bytes padded with "="
// to four characters, no line breaks.
std::string base64Encode(const void* bytes, std::size_t count);

} // namespace util
