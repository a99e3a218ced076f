#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/TriangleMesh.h"

#include <array>
#include <cstdint>
#include <memory>

namespace util {

class Triangulator;

// What a planar operation on one face needs to carry its results back: the rotation into a plane
// frame where the face lies flat (y up), and a triangulation of the face in that frame with its
// normals, texture coordinates and heights (hole areas covered too, by reversed copies of the
// holes). Built on the face mesh of Mesh::extractFaceWithHoles (face 0 and its holes).
class PlanarFaceFrame {
public:
    enum Flags : std::uint16_t { HasUVs = 1, HasNormals = 2, Reproject = 4 };
    // Modes: 0 the frame of face 0 (first edge along x), 1 the world y axis signed like the
    // normal, others the normal's dominant world axis.
    PlanarFaceFrame(Triangulator& triangulator, const Mesh& mesh, int mode);

    std::unique_ptr<TriangleMesh> triangleMesh; // plane coordinates, every y 0; null when flags are 0
    Matrix<float> worldToPlane;
    Matrix<float> planeToWorld;
    Mesh::VertexList planeVertices; // the triangulation's vertices before y was set to 0
    std::uint16_t flags = 0;
};

// The corners of triangle mesh `mesh` around the point dropped along r, with weights. A hit of the
// line through p wins; otherwise the triangle nearest to the line's crossing with the plane
// (normal d, through the first vertex), its weights extrapolated; nearest-edge mode takes the
// closest edge instead. Outputs untouched without triangles.
void locateInTriangleMesh(const Vector3<float>& p, const Vector3<float>& r, const TriangleMesh& mesh,
                          const Vector3<float>& d, bool nearestTriangle, std::array<std::uint32_t, 3>& corners,
                          std::array<float, 3>& weights);

// Replaces the mesh by one whose corners carry normals, texture coordinates and heights
// interpolated from the frame's triangulation; nothing when the frame carries nothing.
void MeshAttributeTransfer(const PlanarFaceFrame& frame, std::unique_ptr<Mesh>& mesh);

} // namespace util
