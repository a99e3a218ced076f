#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace resources {

// Every byte of the stream until its end, read in chunks (allocation follows the data).
// moxx::StatusException 11 when the stream goes bad.
std::vector<std::uint8_t> readStreamBytes(std::istream& stream);

// The text of the bytes: UTF-8 (with or without its byte-order mark) or UTF-16 with a
// byte-order mark (a trailing odd byte is ignored). Invalid UTF-8 throws the converter's
// boost::locale::conv::conversion_error. Code points above U+FFFF, unpaired surrogates and
// control characters other than tab and line feed become "?"; CR LF and lone CR become LF.
std::wstring decodeText(const std::vector<std::uint8_t>& bytes);

// decodeText of the whole stream, as a new shared text.
std::shared_ptr<std::wstring> readTextStream(std::istream& stream);

} // namespace resources
