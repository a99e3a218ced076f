#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace collada {

// The checks before loading read a document's bytes as ASCII markup, which holds for UTF-8 and
// for the 8-bit encodings that keep ASCII as it is. The loader's XML parser also reads UTF-16
// and UTF-32 (found from the first bytes), EBCDIC, and UTF-7 or whatever else the declaration
// names: such a document would reach the loader with markup the checks never saw. So it is
// converted to UTF-8 in place, without its byte order mark and declaring UTF-8, and the checks
// and the loader read the same bytes. A document already readable as ASCII markup stays as it is.
// The problem as text (an encoding that cannot be told or converted, a byte sequence invalid in
// it, a converted text past maxBytes), or nothing.
std::optional<std::string> convertToUtf8(std::string& document, std::size_t maxBytes);

} // namespace collada
