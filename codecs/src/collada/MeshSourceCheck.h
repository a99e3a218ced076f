#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader takes the stride of a source without an accessor in its common technique as
// 0, and an input of a mesh's vertices or primitives naming such a source ends the process with a
// division by zero; a mesh's positions with a stride other than 3 (an accessor without a stride has
// a stride of 1) fail the load after the loader allocated for them, which it leaks. Inputs name
// sources by their id; where several sources share one, any of them the loader might take vouches
// for the input. Meant for well-formed documents. The first problem as text ("mesh source '<id>'
// without an accessor", "mesh positions '<id>' with a stride other than 3"), or nothing.
std::optional<std::string> findMeshSourceProblem(const std::string& document);

} // namespace collada
