#pragma once

#include "util/mesh/Mesh.h"

#include <cstddef>
#include <cstdint>

namespace util {

// Closest approach of the line P1-P2 and the line Q + t D. False (outputs untouched) when
// |d1 x D|^2 < 1e-8 with d1 the unit direction P1 -> P2. Mode 1: the point on line 1 and its
// distance s from P1; mode 2: the point on line 2 and its t; other modes: the point on line 1 and
// s, or false when the closest points lie more than 1e-3 apart.
bool intersectLines3d(const Vector3<float>& p1, const Vector3<float>& p2, const Vector3<float>& q,
                      const Vector3<float>& d, int mode, Vector3<float>& out, float& parameter);
// Where the line through a and b meets the plane n . x + offset = 0, also outside the segment;
// false (out untouched) when |n . (b - a)| < 1e-8.
bool intersectPlaneSegment(Vector3<float>& out, const Vector3<float>& n, float offset, const Vector3<float>& a,
                           const Vector3<float>& b);
// Moller-Trumbore on the line o + t d (either direction): false when |det| < 1e-5 or the line
// misses the triangle; t, u, v out (t of any sign).
bool intersectRayTriangle(const Vector3<float>& o, const Vector3<float>& d, const Vector3<float>& a,
                          const Vector3<float>& b, const Vector3<float>& c, float& t, float& u, float& v);
// True when the direction changes by less than the limit (degrees) at the corner.
bool isCornerNearlyStraight(const Mesh& mesh, const Mesh::Polygon& face, std::size_t corner, float limitDegrees);

// Whether the face turns against its stored normal at the corner: the turn (V[i] - V[prev]) x
// (V[next] - V[i]), normalised ((0, 1, 0) when it vanishes), compared with the normal on the
// turn's dominant component (x, then y on strict majority, else z).
bool isReflexCorner(const Mesh::VertexList& vertices, const Mesh::Polygon& face, std::size_t corner);

// destination = the source rotated right by one (last index first); destination holds as many
// slots as the source has indices. One index is copied as it is; none writes nothing.
void copyIndicesRotated(const Mesh::IndexList& source, std::uint32_t* destination);

} // namespace util
