#pragma once

#include "util/mesh/Mesh.h"

#include <vector>

namespace util {

// Chains directed edges into closed loops, consuming them: each loop starts with the first edge
// left, grows forward and then backward, keeps a cycle that closes inside it (its other edges go
// back to the front of the list) and is kept when closed with more than two edges. Nothing
// happens for two edges or fewer. The output is cleared first.
void extractEdgeLoops(Mesh::DirectedEdgeList& edges, std::vector<Mesh::DirectedEdgeList>& loops);

} // namespace util
