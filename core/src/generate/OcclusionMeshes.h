#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace util {
class Mesh;
class TriangleMesh;
} // namespace util

// The triangulated forms of source meshes that one occluder's tests use, by the source mesh's
// cache key.
class TriangleMeshCache {
public:
    // Drops, in key order, every entry whose triangle mesh nobody but the cache holds. Entries
    // without a triangle mesh, and those still held elsewhere, stay.
    void purgeUnused();

    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<util::TriangleMesh>> meshes;
};

// The mesh that occluder builders use in place of mesh: the mesh itself when it has no faces or
// no two vertices closer than 1e-8 (tested pairwise below 100 vertices), else a copy with its
// close vertices merged, which storage keeps. Results are remembered in cache.
const util::Mesh* getOcclusionMesh(const util::Mesh* mesh, std::map<const util::Mesh*, const util::Mesh*>& cache,
                                   std::vector<std::unique_ptr<util::Mesh>>& storage);
