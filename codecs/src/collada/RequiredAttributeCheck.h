#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader reads an element's required attributes without looking whether the parser
// found them, so the decoder stops its parse at the first one missing, which leaks what the loader
// allocated for the open elements (a visual scene's nodes). Such a document fails the load either
// way; refused first, it leaks nothing. Elements are matched by their local name and their parent's
// against what every declaration of them there requires (requiredAttributes); the content of an
// extra, of a technique naming a profile (any markup the schema lets through unchecked) and of
// MathML is not looked at, and a prefixed attribute counts. The first element missing one ("<input>
// without its required attribute 'source'"), or nothing.
std::optional<std::string> findRequiredAttributeProblem(const std::string& document);

} // namespace collada
