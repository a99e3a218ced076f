/*
 * Decides for each mesh whether close vertices must be merged and remembers the answer, so a mesh
 * that many shapes share is examined once per cache. The cache holds plain pointers, some into
 * storage, so storage must live as long as the cache is used.
 */
#include "generate/OcclusionMeshes.h"

#include "util/mesh/Mesh.h"

namespace {

constexpr std::size_t PAIRWISE_LIMIT = 100;
constexpr float MERGE_TOLERANCE = 1e-8f;

bool hasCoincidentVertices(const util::Mesh::VertexList& vertices) {
    // Compared with squared distances, so no root is needed: 1e-8 * 1e-8 = 1e-16.
    const double limit = 1e-16;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        for (std::size_t j = i + 1; j < vertices.size(); ++j) {
            const double dx = static_cast<double>(vertices[i].x) - vertices[j].x;
            const double dy = static_cast<double>(vertices[i].y) - vertices[j].y;
            const double dz = static_cast<double>(vertices[i].z) - vertices[j].z;
            if (dx * dx + dy * dy + dz * dz < limit)
                return true;
        }
    return false;
}

} // namespace

const util::Mesh* getOcclusionMesh(const util::Mesh* mesh, std::map<const util::Mesh*, const util::Mesh*>& cache,
                                   std::vector<std::unique_ptr<util::Mesh>>& storage) {
    if (mesh->faces.empty())
        return mesh;
    if (auto found = cache.find(mesh); found != cache.end())
        return found->second;
    const util::Mesh* result = mesh;
    // The pair test grows quadratically, 4851 checks for 99 vertices, so from 100 on the mesh is
    // merged without asking.
    if (mesh->vertices.size() >= PAIRWISE_LIMIT || hasCoincidentVertices(mesh->vertices)) {
        auto merged = std::make_unique<util::Mesh>(*mesh);
        merged->mergeVertices(MERGE_TOLERANCE);
        result = merged.get();
        storage.push_back(std::move(merged));
    }
    cache[mesh] = result;
    return result;
}
