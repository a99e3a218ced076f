#pragma once

#include "util/mesh/Mesh.h"
#include "util/poly2d/Polygon2d.h"

namespace util {

// Face tests in the projection onto the plane of face b's (or a's) dominant normal axis, with the
// even-odd rule for containment (half-open in the second coordinate).

// True when a corner of faces[a] lies inside faces[b].
bool anyVertexInsidePolygon(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces, std::size_t a,
                            std::size_t b);
// True when a corner of faces[a] lies outside faces[b].
bool anyVertexOutsidePolygon(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces, std::size_t a,
                             std::size_t b);
// The same two tests for polygons that need not be in a face list.
bool anyVertexInsidePolygon(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b);
bool anyVertexOutsidePolygon(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b);
// True when a corner of a lies within 8e-4 of a corner of b (squared distance below 6.4e-7).
bool facesShareVertexPosition(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b);
// True when an edge of a crosses an edge of b (both flattened along a's dominant axis). A
// crossing at the start of a's edge counts; one at its end or at an end of b's edge does not.
bool facesEdgesIntersect(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b);
// The test of facesEdgesIntersect for the single edge a0-a1 of a polygon whose normal has the
// dominant axis `axis`.
bool edgeCrossesPolygonEdges(const Mesh::VertexList& vertices, std::uint32_t a0, std::uint32_t a1, int axis,
                             const Mesh::Polygon& b);
// The face's corners as a ring on the plane of its normal's dominant axis: (z, y) for x, (x, z)
// for y, (x, y) for z; the axis out.
Polygon2d& projectFaceToDominantPlane(Polygon2d& ring, const Mesh::VertexList& vertices, const Mesh::Polygon& face,
                                      int& axis);
// The point, projected the same way, inside the face's ring.
bool isPointInsideFace(const Mesh::VertexList& vertices, const Mesh::Polygon& face, const Vector3<float>& point);
// z when |n.z| beats both others, else y when |n.y| beats |n.x|, else x.
int dominantAxis(const Vector3<float>& n);

} // namespace util
