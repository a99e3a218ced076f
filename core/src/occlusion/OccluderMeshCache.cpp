/*
 * Triangulates meshes on demand and finds the results again by a number stored in the mesh itself.
 * The numbers come from one process-wide counter per kind, so caches of one kind share a mesh's
 * number while each keeps its own map. A lookup draws a number first and gives it back if the mesh
 * already had one.
 */
#include "occlusion/OccluderMeshCache.h"

#include "util/mesh/Mesh.h"
#include "util/mesh/Triangulator.h"

#include <array>

namespace {

constexpr int KIND_COUNT = 5;

// One id counter per cache kind, from 1.
struct IdCounter {
    std::mutex lock;
    std::uint64_t next = 1;
};

IdCounter& counterOf(int kind) {
    static std::array<IdCounter, KIND_COUNT> counters;
    return counters.at(static_cast<std::size_t>(kind));
}

} // namespace

OccluderMeshCache::OccluderMeshCache(int kind) : kind(kind), triangulator(std::make_unique<util::Triangulator>()) {}

OccluderMeshCache::~OccluderMeshCache() = default;

std::shared_ptr<util::TriangleMesh> OccluderMeshCache::getTriangleMesh(const util::Mesh& mesh) {
    std::lock_guard<std::mutex> guard(lock);
    IdCounter& counter = counterOf(kind);
    std::uint64_t candidate;
    {
        // Drawn before the mesh's lock is taken, so this method never holds the counter's and the
        // mesh's lock together.
        std::lock_guard<std::mutex> counting(counter.lock);
        candidate = counter.next++;
    }
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> meshLock(mesh.cache.lock);
        if (!mesh.cache.occluderIds)
            mesh.cache.occluderIds = std::make_unique<std::array<std::uint64_t, KIND_COUNT>>();
        std::uint64_t& slot = (*mesh.cache.occluderIds)[static_cast<std::size_t>(kind)];
        // Zero means no number yet, which is why the counters start at 1.
        if (slot == 0)
            slot = candidate;
        id = slot;
    }
    if (id != candidate) {
        // The mesh had an id: give the drawn one back unless another cache drew meanwhile.
        {
            std::lock_guard<std::mutex> counting(counter.lock);
            // With 7 drawn, next is 8 and returns to 7; had another cache drawn 8, next would be 9
            // and 7 stays unused.
            if (counter.next == candidate + 1)
                counter.next = candidate;
        }
        auto found = meshes.find(id);
        if (found != meshes.end())
            return found->second;
    }
    // Also reached for a numbered mesh that this cache has not met or has purged.
    std::shared_ptr<util::TriangleMesh> triangles =
        triangulator->createTriangleMesh(mesh, mesh.vertices, kind == 1 ? 1 : 0);
    meshes[id] = triangles;
    return triangles;
}

void OccluderMeshCache::purge() {
    std::lock_guard<std::mutex> guard(lock);
    // A count of 1 is the map's own reference; null entries stay.
    for (auto it = meshes.begin(); it != meshes.end();)
        it = (it->second && it->second.use_count() == 1) ? meshes.erase(it) : std::next(it);
}

std::size_t OccluderMeshCache::size() const {
    std::lock_guard<std::mutex> guard(lock);
    return meshes.size();
}
