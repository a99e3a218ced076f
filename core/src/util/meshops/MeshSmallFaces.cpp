// Removal of faces too small to matter, as shape operations leave them after cuts and splits.
#include "util/mesh/Mesh.h"

namespace util {

std::uint64_t Mesh::removeSmallFaces(float threshold, bool keep) {
    const double limit = threshold;
    std::uint64_t emptied = 0;
    for (Polygon& face : faces) {
        if (face.vertexIndices.empty() || !(limit > computeFaceArea(vertices, face, face.normal)))
            continue;
        face.clearIndices();
        ++emptied;
    }
    if (keep || emptied == 0)
        return emptied;
    removeEmptyFaces();
    removeUnusedVertices();
    invalidateCaches();
    return emptied;
}

} // namespace util
