#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace util {
class Mesh;
class TriangleMesh;
class Triangulator;
} // namespace util

// The triangulated forms of the meshes one occluder holds, by the meshes' cache ids of the
// occluder's kind (2 across models, 3 within a model): every use of one util::Mesh in the
// occluder shares one triangle mesh.
class OccluderMeshCache {
public:
    static constexpr int INTER_KIND = 2;
    static constexpr int INTRA_KIND = 3;

    explicit OccluderMeshCache(int kind);
    ~OccluderMeshCache();
    OccluderMeshCache(const OccluderMeshCache&) = delete;
    OccluderMeshCache& operator=(const OccluderMeshCache&) = delete;

    std::shared_ptr<util::TriangleMesh> getTriangleMesh(const util::Mesh& mesh);
    // Drops the triangle meshes that nobody but the cache holds.
    void purge();
    std::size_t size() const;

private:
    int kind;
    mutable std::mutex lock;
    std::map<std::uint64_t, std::shared_ptr<util::TriangleMesh>> meshes;
    std::unique_ptr<util::Triangulator> triangulator;
};
