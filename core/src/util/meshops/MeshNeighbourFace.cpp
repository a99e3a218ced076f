/*
 * Finds the face across an edge from a given face, building each mesh's connectivity on first
 * request and reusing it from the caller's cache.
 */
#include "util/mesh/MeshConnectivity.h"

namespace util {

bool MeshConnectivity::findNeighbourFace(const Mesh& mesh, std::uint32_t faceIndex, std::uint32_t va, std::uint32_t vb,
                                         MeshConnectivityCache& cache, std::uint32_t& neighbour) {
    std::unique_ptr<MeshConnectivity>& connectivity = cache[&mesh];
    if (!connectivity)
        connectivity = std::make_unique<MeshConnectivity>(mesh);
    const std::uint32_t lo = va < vb ? va : vb, hi = va < vb ? vb : va;
    // The larger index fills the high half, so 3-7 and 7-3 both give (7 << 32) | 3.
    const auto it = connectivity->edgeIndex.find((static_cast<std::uint64_t>(hi) << 32) | lo);
    if (it == connectivity->edgeIndex.end())
        return false;
    const auto& faces = connectivity->edges[it->second].faces;
    if (faces.size() < 2)
        return false;
    // On an edge of three or more faces, the first listed one other than faceIndex wins.
    for (std::uint32_t f : faces) {
        if (f != faceIndex) {
            neighbour = f;
            return true;
        }
    }
    return false;
}

} // namespace util
