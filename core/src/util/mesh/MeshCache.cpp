// The derived data of a mesh: bounding box, edge-use counts and the closed test, computed once
// under the mesh lock and dropped together by invalidateCaches.
#include "util/mesh/EdgeCounts.h"
#include "util/mesh/Mesh.h"

#include <cmath>

namespace util {

EdgeUseMap countUndirectedEdges(const Mesh::PolygonList& polygons) {
    EdgeUseMap counts;
    for (const Mesh::Polygon& p : polygons) {
        const std::size_t n = p.vertexIndices.size();
        for (std::size_t k = 0; k < n; ++k)
            ++counts[undirectedEdgeKey(p.vertexIndices[k], p.vertexIndices[(k + 1) % n])];
    }
    return counts;
}

bool faceHasOpenEdge(const EdgeUseMap& counts, const Mesh::IndexList& vertexIndices) {
    const std::size_t n = vertexIndices.size();
    for (std::size_t k = 0; k < n; ++k) {
        auto it = counts.find(undirectedEdgeKey(vertexIndices[k], vertexIndices[(k + 1) % n]));
        if (it != counts.end() && it->second == 1)
            return true;
    }
    return false;
}

void listUndirectedEdges(const EdgeUseMap& counts, Mesh::IndexList& out) {
    out.resize(2 * counts.size());
    std::size_t i = 0;
    for (const auto& entry : counts) {
        out[i++] = static_cast<std::uint32_t>(entry.first & 0xFFFFFFFFu);
        out[i++] = static_cast<std::uint32_t>(entry.first >> 32);
    }
}

const AABB<float>& Mesh::getBoundingBox() const {
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.boundingBox) {
        auto box = std::make_unique<AABB<float>>();
        for (const Vector3<float>& v : vertices)
            box->add(v);
        // Extents too small to matter collapse to their midpoint.
        for (int a = 0; a < 3; ++a) {
            if (std::fabs(box->min[a] - box->max[a]) < 4e-4f) {
                float mid = (box->min[a] + box->max[a]) * 0.5f;
                box->min[a] = mid;
                box->max[a] = mid;
            }
        }
        cache.boundingBox = std::move(box);
    }
    return *cache.boundingBox;
}

void Mesh::invalidateCaches() {
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.boundingBox.reset();
    cache.closedKnown = false;
    cache.edgeUseMap.reset();
    cache.occluderIds.reset();
}

namespace {

const std::shared_ptr<const EdgeUseMap>& edgeUseCountsLocked(const Mesh& mesh) {
    if (!mesh.cache.edgeUseMap)
        mesh.cache.edgeUseMap = std::make_shared<const EdgeUseMap>(countUndirectedEdges(mesh.faces));
    return mesh.cache.edgeUseMap;
}

} // namespace

// The copy of the pointer is taken under the lock, so a later invalidateCaches only drops the
// cache's reference and the caller keeps reading its own.
std::shared_ptr<const EdgeUseMap> Mesh::getEdgeUseCounts() const {
    std::lock_guard<std::mutex> guard(cache.lock);
    return edgeUseCountsLocked(*this);
}

bool Mesh::isClosed() const {
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.closedKnown)
        return cache.closed;
    const EdgeUseMap& counts = *edgeUseCountsLocked(*this);
    bool closed = !counts.empty();
    for (const auto& [key, count] : counts) {
        if (count != 2) {
            closed = false;
            break;
        }
    }
    cache.closed = closed;
    cache.closedKnown = true;
    return closed;
}

} // namespace util
