#include "util/mesh/MeshConnectivity.h"

#include <boost/dynamic_bitset.hpp>

namespace util {

MeshConnectivity::MeshConnectivity(const Mesh& mesh, const VertexSelection* selection, int mode) {
    // Euler's estimate of the edge count.
    std::size_t estimate = mesh.vertices.size() + mesh.faces.size();
    edges.reserve(estimate > 1 ? estimate - 1 : 1);
    auto selected = [selection](std::uint32_t v) { return v < selection->size() && selection->test(v); };
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const Mesh::IndexList& c = mesh.faces[f].vertexIndices;
        const std::size_t n = c.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = c[i];
            const std::uint32_t b = c[(i + 1) % n];
            if (selection != nullptr) {
                bool take = mode == 0 ? (selected(a) || selected(b)) : (selected(a) && selected(b));
                if (!take)
                    continue;
            }
            const std::uint32_t lo = a < b ? a : b;
            const std::uint32_t hi = a < b ? b : a;
            const std::uint64_t key = (static_cast<std::uint64_t>(hi) << 32) | lo;
            auto it = edgeIndex.find(key);
            if (it != edgeIndex.end()) {
                edges[it->second].faces.push_back(static_cast<std::uint32_t>(f));
                continue;
            }
            edgeIndex.emplace(key, edges.size());
            edges.push_back({lo, hi, static_cast<std::uint8_t>(a > b ? 1 : 0), {static_cast<std::uint32_t>(f)}});
        }
    }
}

} // namespace util
