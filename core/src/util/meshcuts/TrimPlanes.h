#pragma once

// Trim of a mesh by groups of bounded trim planes: each face is cut by the infinite planes of a
// group, and a piece goes when the look from its centroid along the group's in-plane direction
// first meets a trim plane's bounded face that faces away from it. Survivors are re-joined; the
// loops they enclose become holes of their face.

#include "util/mesh/Mesh.h"
#include "util/mesh/TrimPlane.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace util {

using TrimPlaneGroup = std::vector<std::shared_ptr<const TrimPlane>>;
// One face-plane distance cache per trim plane of a group.
using DistanceCaches = std::vector<std::vector<float>>;

// Result codes of a face and of a run.
enum CutResult : std::uint8_t { CUT_UNCHANGED = 0, CUT_EMPTIED = 1, CUT_REPLACED = 2 };

// Combines the code of a further face (or group) into the running code of a run.
std::uint32_t combineCutResults(std::uint32_t running, std::uint32_t next);

// The whole mesh trimmed group by group, then its new vertices merged and its empty faces and
// unused vertices removed. 1 for a mesh without vertices.
std::uint32_t trimByTrimPlanes(Mesh& mesh, const std::vector<TrimPlaneGroup>& groups);
// Face f cut by one group: 0 unchanged, 1 emptied (or was empty), 2 replaced by the first
// surviving piece with the others appended.
std::uint8_t trimFace(Mesh& mesh, std::uint32_t f, const TrimPlaneGroup& group, DistanceCaches& caches);
bool isPieceKeptByTrimPlanes(const Mesh& mesh, const Mesh::Polygon& piece, const TrimPlaneGroup& group);
// Signed distances from p along the unit direction d to the crossings of the line with the
// edges of face `face` of the trim plane; a crossing at a corner counts once.
void getLineCrossingsOfFace(const Mesh& trimPlane, std::size_t face, const Vector3<float>& p, const Vector3<float>& d,
                            std::vector<float>& crossings);

} // namespace util
