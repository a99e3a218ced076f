#pragma once

#include <optional>
#include <string>

namespace collada {

// The limits on a document's markup, checked before the loaders see it: elements nest at most
// common::MAX_XML_DEPTH levels, and the document type declares no entities. The loader would
// expand an entity's replacement text, and nested entities grow it exponentially (a few hundred
// bytes can stand for gigabytes); the replacement may also be markup that the checks run before
// loading never saw. COLLADA documents use only the predefined and character references, which
// expand to one character each. The first problem as text, or nothing.
std::optional<std::string> findMarkupLimitProblem(const std::string& document);

} // namespace collada
