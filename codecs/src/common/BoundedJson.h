#pragma once

// JSON text from outside parsed into a nlohmann::json value no deeper than a limit: the library
// parses without recursion, but copies, compares and writes its values recursively, so nesting
// past the limit fails the parse as it is reached, before the value is built any deeper.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <stdexcept>

namespace common {

// "JSON nested deeper than <limit> levels"
class JsonTooDeep : public std::runtime_error {
public:
    explicit JsonTooDeep(std::size_t limit);
};

// One value from the stream, as `stream >> value` reads it (bytes after the value stay unread).
// Syntax errors throw the library's parse_error, nesting past maxDepth JsonTooDeep.
nlohmann::json parseBoundedJson(std::istream& stream, std::size_t maxDepth);
// The whole range must be one value and whitespace, as nlohmann::json::parse(first, last) has it.
nlohmann::json parseBoundedJson(const std::uint8_t* first, const std::uint8_t* last, std::size_t maxDepth);

} // namespace common
