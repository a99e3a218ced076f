#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace collada {

// The packaged loader sizes the buffer of every "..._array" element by its "count" attribute
// before it reads a value: a count above what the document can hold asks for any amount of
// memory, and an array without a count (the schema requires one) leaves the size unset, so the
// values are copied past the buffer. Each value takes at least one character and a separator, so
// a count above half the document's length cannot be honest. The first such problem as text
// ("array without a count", "array count <n> exceeds the document"), or nothing.
std::optional<std::string> findArrayCountProblem(const std::string& document);

} // namespace collada
