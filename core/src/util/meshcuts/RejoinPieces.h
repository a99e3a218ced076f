#pragma once

#include "util/mesh/Mesh.h"

#include <cstdint>
#include <map>

namespace util {

// Joins pieces of one cut face that share an edge: first while every join keeps a piece a simple
// loop, then one join at a time with the loops it encloses split off as holes. On return the
// non-empty pieces in input order, then the holes; holeMap lists each returned piece's holes by
// their returned index. Spike handling may append nudged vertex copies to vertices.
void rejoinPieces(Mesh::VertexList& vertices, Mesh::PolygonList& pieces,
                  std::map<std::uint32_t, Mesh::IndexList>& holeMap);

} // namespace util
