#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader sizes the buffer of every "..._array" element by its "count" attribute
// before it reads a value, and the index lists of every mesh primitive (triangles, lines,
// polylist, linestrips, polygons, tristrips, trifans) by the primitive's: a count above what the
// document can hold asks for any amount of memory, and an array without a count (the schema
// requires one) leaves the size unset, so the values are copied past the buffer. Each value and
// each primitive takes at least one character and a separator of its own, so counts that add up
// to more than half the document's length cannot be honest. The first such problem as text
// ("array without a count", "array count <n> exceeds the document", "primitive count <n> exceeds
// the document", "array and primitive counts add up to <n>, past the document"), or nothing.
std::optional<std::string> findArrayCountProblem(const std::string& document);

} // namespace collada
