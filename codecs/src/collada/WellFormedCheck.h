#pragma once

#include <optional>
#include <string>

namespace collada {

// Any error the packaged loader's XML parser reports fails the load, and where that error falls
// inside elements the loader allocated for (a float array's numbers, a primitive's index lists),
// the parse stopped part-way leaks them. The document is parsed here first, with the loader's own
// parser and settings, so that such documents are refused before the loader sees them. Only
// documents in which a COLLADA element starts before the error are refused: other text fails on its
// version, as before. The document must be UTF-8. The parser's first initialisation (not
// thread-safe) happens here once, before the loader's first parse. The first error as text ("the
// document is not well-formed XML at line 12: ..."), or nothing.
std::optional<std::string> findWellFormednessProblem(const std::string& document);

} // namespace collada
