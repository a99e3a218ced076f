#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader takes a mesh's positions from its vertices element without looking whether
// there is one, or whether it has a POSITION input (both required): a primitive of such a mesh
// follows a null pointer. The first such mesh as text ("mesh without vertex positions"), or nothing.
std::optional<std::string> findMeshVertexProblem(const std::string& document);

} // namespace collada
