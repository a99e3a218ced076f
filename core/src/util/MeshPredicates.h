#pragma once

#include "util/Mesh.h"

namespace util {

// Face tests in the projection onto the plane of face b's (or a's) dominant normal axis, with the
// even-odd rule for containment (half-open in the second coordinate).

// True when a corner of faces[a] lies inside faces[b].
bool anyVertexInsidePolygon(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces, std::size_t a,
                            std::size_t b);
// True when a corner of faces[a] lies outside faces[b].
bool anyVertexOutsidePolygon(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces, std::size_t a,
                             std::size_t b);
// True when an edge of a crosses an edge of b (both flattened along a's dominant axis). A
// crossing at the start of a's edge counts; one at its end or at an end of b's edge does not.
bool facesEdgesIntersect(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b);

} // namespace util
