#pragma once

#include <optional>
#include <string>

namespace collada {

// The checks before loading read a document's bytes as ASCII markup, which holds for UTF-8 and
// for the 8-bit encodings that keep ASCII as it is. The loader's XML parser also reads UTF-16
// and UTF-32 (found from the first bytes), EBCDIC, and UTF-7 or whatever else the declaration
// names: such a document would reach the loader with markup the checks never saw. The problem as
// text, or nothing.
std::optional<std::string> findEncodingProblem(const std::string& document);

} // namespace collada
