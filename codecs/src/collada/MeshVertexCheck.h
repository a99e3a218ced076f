#pragma once

#include <optional>
#include <string>

namespace collada {

// The packaged loader takes a mesh's positions from its vertices element without looking whether
// there is one, or whether it has a POSITION input (both required), and a primitive's VERTEX
// input when its indices begin: a primitive of such a mesh, or indices before a VERTEX input,
// follow a null pointer. The first such problem as text ("mesh without vertex positions", "mesh
// primitive indices before a VERTEX input"), or nothing.
std::optional<std::string> findMeshVertexProblem(const std::string& document);

} // namespace collada
