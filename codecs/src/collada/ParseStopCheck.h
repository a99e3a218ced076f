#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader's parser stops at a character XML does not allow (a C0 control other than
// tab, line feed and carriage return, U+FFFE or U+FFFF) and at a document's end inside an element,
// after the loader allocated for the open elements (a mesh primitive's index lists), which a parse
// stopped part-way leaks. Such documents fail the load either way; refused first, they leak
// nothing. Only documents whose root element is COLLADA are looked at: other text fails on its
// version, as before. The document must be UTF-8. The first problem as text ("the document holds
// the character U+0000, which XML does not allow", "the document ends inside <p>"), or nothing.
std::optional<std::string> findParseStopProblem(const std::string& document);

} // namespace collada
