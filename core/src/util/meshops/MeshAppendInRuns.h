#pragma once

#include "util/mesh/Mesh.h"
#include "util/meshops/RunPieces.h"

#include <vector>

namespace util {

// merged.appendTaking(*meshes[e], false) for every e in order, with the meshes' lists moved to
// their places at once, one mesh a run on runPieces. Takes the layout that the appends of face
// meshes into an empty mesh mostly meet: every mesh with faces and neither edges nor points,
// normals in all or in none, and every texture set that a mesh has already in the first. Returns
// false, with nothing changed, for any other layout; the caller then appends one after another.
// Once taken, the meshes are left empty, their storage freed.
bool appendMeshesInRuns(Mesh& merged, const std::vector<Mesh*>& meshes, const RunPieces& runPieces);

} // namespace util
