/*
 * Welds the vertices from a start index on, renumbers the face corners and closes the gaps in the
 * vertex list. The variant for cuts then shortens the distance caches, which are indexed by vertex
 * number and would otherwise not match the new numbering.
 */
#include "util/meshops/DuplicateVertices.h"

#include "util/mesh/DuplicatePoints.h"

#include <algorithm>

namespace util {

namespace {

constexpr float MERGE_TOLERANCE = 8e-4f;

} // namespace

std::size_t mergeDuplicateVertices(std::size_t start, Mesh::VertexList& vertices, Mesh::PolygonList& faces,
                                   bool removeEmptied) {
    std::vector<std::uint32_t> map, representatives;
    const std::size_t merged = findDuplicatePoints(vertices, map, representatives, MERGE_TOLERANCE, start);
    if (merged != 0) {
        const std::size_t n = vertices.size();
        for (Mesh::Polygon& face : faces) {
            bool changed = false;
            for (std::uint32_t& v : face.vertexIndices) {
                // The map begins at start, hence the offset; an entry equal to its own index needs
                // no change.
                if (v < start || v >= n || map[v - start] == v)
                    continue;
                v = map[v - start];
                changed = true;
            }
            if (changed)
                face.removeConsecutiveDuplicates();
        }
        const std::size_t kept = n - merged;
        // Copies in place from the front, so a representative must not lie in a slot already
        // filled. With 110 vertices, start 100 and 4 merged, slots 100 to 105 are written.
        for (std::size_t k = start; k < kept; ++k)
            vertices[k] = vertices[representatives[k - start]];
        vertices.resize(kept);
    }
    if (removeEmptied)
        faces.erase(
            std::remove_if(faces.begin(), faces.end(), [](const Mesh::Polygon& f) { return f.vertexIndices.empty(); }),
            faces.end());
    return merged;
}

std::size_t mergeCutVertices(std::size_t firstNewVertex, Mesh::VertexList& vertices,
                             std::vector<std::vector<float>>& distanceCaches, Mesh::PolygonList& faces,
                             bool removeEmptied) {
    const std::size_t merged = mergeDuplicateVertices(firstNewVertex, vertices, faces, removeEmptied);
    if (merged != 0)
        for (std::vector<float>& cache : distanceCaches)
            if (cache.size() > firstNewVertex)
                cache.resize(firstNewVertex);
    return merged;
}

} // namespace util
