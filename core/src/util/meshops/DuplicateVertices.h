#pragma once

// Welding the coinciding vertices that a cut created. Unlike util::Mesh::mergeVertices this keeps
// every face as it is but for its renumbered corners: no cluster is refused, normals and texture
// coordinates stay untouched.

#include "util/mesh/Mesh.h"

#include <vector>

namespace util {

// Merges the vertices from `start` on that lie within 8e-4 of an earlier vertex, renumbers the
// faces (removing consecutive duplicate corners of every changed face) and compacts the vertex
// list. With removeEmptied, faces left without corners are erased, the others keeping their
// order. Returns the number of vertices merged.
std::size_t mergeDuplicateVertices(std::size_t start, Mesh::VertexList& vertices, Mesh::PolygonList& faces,
                                   bool removeEmptied);

// mergeDuplicateVertices from the first vertex a cut created. When anything merged, every
// per-plane distance cache is cut back to firstNewVertex entries: the entries of renumbered
// vertices are stale, and the cuts extend the caches again on demand.
std::size_t mergeCutVertices(std::size_t firstNewVertex, Mesh::VertexList& vertices,
                             std::vector<std::vector<float>>& distanceCaches, Mesh::PolygonList& faces,
                             bool removeEmptied);

} // namespace util
