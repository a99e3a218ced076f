#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader writes the numbers of a <translate> or <scale> (3) and of a node's <matrix>
// (16) into slots of that many, one after another, without a bound: more numbers overwrite
// whatever follows on the heap. After a markup error its XML parser passes no more elements, but
// every later text still goes to the element left open, so each such element must hold plain
// numbers up to its own end tag, where no markup error can fall. Elements inside <extra> are the
// extra data handler's. The first problem as text ("<translate> holds more than 3 values", "the
// values of <translate> are not plain numbers up to its end tag"), or nothing.
std::optional<std::string> findFixedSizeValueProblem(const std::string& document);

} // namespace collada
