// Merging the ends of edges shorter than a tolerance: short edge records are dropped, and in
// faces a corner close to its predecessor takes the predecessor's vertex.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"

namespace util {

namespace {

float squaredDistance(const Mesh::VertexList& vertices, std::uint32_t a, std::uint32_t b) {
    return (vertices[a] - vertices[b]).lengthSquared();
}

} // namespace

// A mesh with points is left alone, and one with edge records has only those treated. The result
// counts dropped records, or in faces the snapped corners plus all corners of cleared faces.
// Lengths must be strictly below the tolerance, so 0 changes nothing.
std::uint64_t Mesh::snapShortEdges(float tolerance) {
    const float t2 = tolerance * tolerance;
    if (!points.empty())
        return 0;

    if (!edges.empty()) {
        // Records of fewer than two corners have no length to judge and stay.
        std::vector<bool> drop(edges.size(), false);
        std::uint64_t removed = 0;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const IndexList& c = edges[e].vertexIndices;
            if (c.size() >= 2 && squaredDistance(vertices, c[0], c[1]) < t2) {
                drop[e] = true;
                ++removed;
            }
        }
        if (removed == 0)
            return 0;
        PolygonList kept;
        std::vector<Material> rangeMaterials;
        IndexList rangeStarts;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            if (drop[e])
                continue;
            if (!faceRangeMaterials.empty()) {
                const Material& m = getFaceMaterial(e);
                // A range starts only where the material differs from the last kept one. If edges
                // 0-1 use A, edge 2 uses B and edges 3-4 use A, dropping edge 2 leaves a single
                // range of A.
                if (rangeMaterials.empty() || !haveEqualOwnValues(m, rangeMaterials.back())) {
                    rangeStarts.push_back(static_cast<std::uint32_t>(kept.size()));
                    rangeMaterials.push_back(m);
                }
            }
            kept.push_back(std::move(edges[e]));
        }
        if (!faceRangeMaterials.empty()) {
            // A single range covers everything, so its material becomes the mesh's own and the
            // table is emptied.
            if (rangeMaterials.size() == 1) {
                material = rangeMaterials.front();
                rangeMaterials.clear();
                rangeStarts.clear();
            }
            faceRangeMaterials.swap(rangeMaterials);
            faceRangeStarts.swap(rangeStarts);
        }
        edges.swap(kept);
        removeUnusedVertices();
        invalidateCaches();
        return removed;
    }

    std::uint64_t count = 0;
    for (Polygon& face : faces) {
        IndexList& c = face.vertexIndices;
        const std::size_t n = c.size();
        if (n == 0)
            continue;
        // Find an edge that is long enough, so that the walk does not begin inside a chain of
        // short ones.
        std::size_t i = 0;
        while (i < n && squaredDistance(vertices, c[i], c[(i + 1) % n]) < t2)
            ++i;
        if (i == n) {
            face.clearIndices();
            count += n;
            continue;
        }
        std::uint64_t snaps = 0;
        // Starts behind the long edge, whose end corner i + 1 keeps its vertex. With n = 4 and i =
        // 1 the corners 3, 0, 1 are compared with 2, 3, 0. Predecessors are already snapped, so
        // chains do not drift: at tolerance 1, corners at 0, 0.6 and 1.2 on a line become 0, 0 and
        // 1.2.
        for (std::size_t step = 2; step <= n; ++step) {
            const std::size_t k = (i + step) % n, previous = (i + step - 1) % n;
            if (squaredDistance(vertices, c[k], c[previous]) < t2) {
                c[k] = c[previous];
                ++snaps;
            }
        }
        count += snaps;
        // A normal needs at least three corners left: 5 corners with 2 snaps still qualify. It is
        // computed on a copy without the repeats, while the face keeps its n entries here.
        if (snaps > 0 && n - snaps > 2) {
            Polygon outline(IndexList{c[0]});
            for (std::size_t k = 1; k < n; ++k)
                if (c[k] != outline.vertexIndices.back() && c[k] != c[0])
                    outline.vertexIndices.push_back(c[k]);
            computeFaceNormal(vertices, &outline, face.normal);
        }
    }
    if (count == 0)
        return 0;
    repairFaces({.noSplit = true});
    removeUnusedVertices();
    invalidateCaches();
    return count;
}

} // namespace util
