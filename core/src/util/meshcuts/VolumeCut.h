#pragma once

// Cut of a mesh with a closed volume: every face is cut by the infinite planes of all volume
// faces, so that each piece lies wholly inside or outside; pieces whose corner centroid lies inside
// go. A hole the volume touches becomes a cut volume (the hole swept along a direction) whose
// inside is removed as well, so the opening stays free once the survivors are re-joined.

#include "util/mesh/Mesh.h"
#include "util/mesh/TriangleMesh.h"
#include "util/meshcuts/TrimPlanes.h"

#include <cstdint>
#include <map>

namespace util {

class Triangulator;

using FaceHoleMap = std::map<std::uint32_t, Mesh::IndexList>;

// Removes what lies inside the volume; holes swept along `direction` (each face's negated normal
// when null) from offset a to b. Returns 0 unchanged, 1 emptied, 2 changed. Vertices the cut
// creates on volume edges are kept even where they are collinear.
std::uint32_t cutWithVolume(Mesh& mesh, const Mesh& volume, const Vector3<float>* direction, float a, float b,
                            float tolerance);

// The per-face step: face f (with its holes) cut by the volume; holes to keep are added to
// holesOut under their face.
std::uint8_t cutFaceWithVolume(Mesh& mesh, std::uint32_t f, const Mesh& volume, const TriangleMesh& volumeTriangles,
                               DistanceCaches& caches, const Mesh::HoleMap& holeMap, Triangulator& triangulator,
                               FaceHoleMap& holesOut, const Vector3<float>& direction, float a, float b,
                               float tolerance);

// Every piece cut by the plane of every volume face; true when a piece touched or crossed one.
bool cutPiecesByVolumePlanes(Mesh& mesh, Mesh::PolygonList& pieces, const Mesh& volume, DistanceCaches& caches,
                             float tolerance);
// Removes the pieces whose corner centroid lies inside the triangles; returns how many went.
std::size_t removePiecesInsideVolume(const Mesh& mesh, const TriangleMesh& volumeTriangles, Mesh::PolygonList& pieces);

} // namespace util
