#pragma once

#include "util/mesh/Mesh.h"

namespace util {

// Undirected edge key: (larger vertex index << 32) | smaller vertex index.
inline std::uint64_t undirectedEdgeKey(std::uint32_t a, std::uint32_t b) {
    std::uint64_t lo = a < b ? a : b;
    std::uint64_t hi = a < b ? b : a;
    return (hi << 32) | lo;
}

// How often the loops of the polygons use each undirected edge (every consecutive corner pair
// and the closing pair; a one-corner polygon gives the edge of its vertex with itself).
EdgeUseMap countUndirectedEdges(const Mesh::PolygonList& polygons);

// True when some loop pair of the face (closing pair included) is used exactly once in the map;
// false for a face without corners (pairs missing from the map do not count).
bool faceHasOpenEdge(const EdgeUseMap& counts, const Mesh::IndexList& vertexIndices);

// The map's edges as (smaller, larger) vertex index pairs in ascending key order; the counts are
// not used.
void listUndirectedEdges(const EdgeUseMap& counts, Mesh::IndexList& out);

} // namespace util
