#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader reads an accessor parameter's type (required) without looking whether the
// parameter has one. The first such parameter as text ("accessor parameter without a type"), or
// nothing.
std::optional<std::string> findAccessorParamProblem(const std::string& document);

} // namespace collada
