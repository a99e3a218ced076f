#pragma once

// Cuts of a mesh along a signed distance per vertex (or per texture coordinate of one set), all
// on one face splitter.
//
// Key:
//   distance   one float per vertex (or coordinate); |d| below the caller's tolerance is stored as
//              exactly 0, so "on the cut" is d == 0 and every later test is exact. Every cut keeps
//              the side d >= 0 ("kept"), the side d < 0 is "other".
//   corners    the index list through which a face reads its distances: its vertex indices, or
//              its indices in the chosen texture set.
//   crossing   one float per edge i (corner i -> corner i + 1 mod n): -1 not crossed, 0 at corner
//              i, t in (0, 1) inside, 1 at corner i + 1 (a corner that only touches the cut carries
//              two marks). An entry >= 0 is a mark.
//   identifier the edge index of a mark below 1, the end corner of a mark of 1.
//   groups     marks keyed by their point's coordinate along the cut line (largest-extent axis,
//              minus the minimum); identifiers in key order are the cut-line order, and pieces
//              open and close at neighbouring identifiers (positions 2k, 2k + 1).
//   on-cut     per-vertex bits: old vertices at distance 0 and every vertex the cut created.
//
// Entry points (members of util::Mesh, declared in util/mesh/Mesh.h):
//   cutByDistances             the cut of a whole mesh (PlaneCut.cpp)
//   trimByPlane, cutByAxisPlane, splitFacesAlongPlane, snapToPlane   (PlaneOperations.cpp)
//   splitFaceAtCrossings, cutPieceByDistances                          (FaceSplitter.cpp)
//   cutWithVolume, cutFaceWithVolume                                   (VolumeCut.cpp)
//   trimByTrimPlanes, trimFace                                         (TrimPlanes.cpp)
//   rejoinPieces                                                       (RejoinPieces.cpp)
// Hole tables across a cut: util::HoleSplitHelper (HoleSplitHelper.h).

#include "util/mesh/Mesh.h"
#include "util/meshcuts/HoleSplitHelper.h"
