#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

namespace util {

// Orthonormal frames of faces and normals. A frame's rows r0, r1, r2 map a world direction d to
// (r0 . d, r1 . d, r2 . d); only the rotation part is filled, the translation is 0.

// The world axis `axis` projected into the plane of n becomes the same local axis (the normal
// becomes local z for axis 0, local x for 1 and 2); a projection shorter than 8e-4 falls back to
// the next world axis. Any other axis gives a zero rotation.
Matrix<float>& makeFrameFromNormal(Matrix<float>& out, const Vector3<float>& n, int axis);
// The face's first edge as local x (projected world y when it runs along the normal), its stored
// normal as local z.
Matrix<float>& makeFaceFrame(Matrix<float>& out, const Mesh& mesh, std::size_t face);
// Edge `edge` (reduced modulo the corner count; the next edge that has a length when it has none)
// as local x, the stored normal re-orthogonalised against it as local z.
Matrix<float>& makeEdgeFrame(Matrix<float>& out, const Mesh& mesh, std::size_t face, int edge);
// normalize(n x e) for the edge from corner j to corner j + 1: into the face for corners
// running counterclockwise about n.
Vector3<float>& faceEdgeInwardNormal(Vector3<float>& out, const Mesh::VertexList& vertices, const Mesh::Polygon& face,
                                     std::size_t j);

} // namespace util
