#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace util {
class Mesh;
} // namespace util

// The mesh that occluder builders use in place of mesh: the mesh itself when it has no faces or
// no two vertices closer than 1e-8 (tested pairwise below 100 vertices), else a copy with its
// close vertices merged, which storage keeps. Results are remembered in cache.
const util::Mesh* getOcclusionMesh(const util::Mesh* mesh, std::map<const util::Mesh*, const util::Mesh*>& cache,
                                   std::vector<std::unique_ptr<util::Mesh>>& storage);
