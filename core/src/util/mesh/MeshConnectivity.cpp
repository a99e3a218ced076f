/*
 * Finds the distinct edges of a mesh's faces by gathering one record per face corner and sorting,
 * so that the uses of an edge lie side by side. A second sort numbers the edges in the order they
 * were met, and a third returns to key order for the binary search in find. The result holds
 * copies of the indices, so later changes to the mesh do not show in it.
 */
#include "util/mesh/MeshConnectivity.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>

namespace util {

namespace {

// One use of an edge by a face corner; seq is its place in face and corner order.
struct EdgeUse {
    std::uint64_t key;
    std::uint32_t seq;
    std::uint32_t face;
    std::uint8_t reversed;
};

} // namespace

// Faces {0,1,2} and {2,1,3} give the edges 0-1, 1-2, 0-2, 1-3 and 2-3 in that order; 1-2 lists
// faces 0 and 1, and 0-2 is marked reversed because it was met running from 2 to 0.
MeshConnectivity::MeshConnectivity(const Mesh& mesh, const VertexSelection* selection, int mode) {
    // A vertex beyond the end of the selection counts as not selected.
    auto selected = [selection](std::uint32_t v) { return v < selection->size() && selection->test(v); };
    std::size_t corners = 0;
    for (const Mesh::Polygon& face : mesh.faces)
        corners += face.vertexIndices.size();
    std::vector<EdgeUse> uses;
    uses.reserve(corners);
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
            uses.push_back({(static_cast<std::uint64_t>(hi) << 32) | lo, static_cast<std::uint32_t>(uses.size()),
                            static_cast<std::uint32_t>(f), static_cast<std::uint8_t>(a > b ? 1 : 0)});
        }
    }
    // Uses of one edge side by side, each edge's first use leading.
    std::sort(uses.begin(), uses.end(),
              [](const EdgeUse& x, const EdgeUse& y) { return x.key != y.key ? x.key < y.key : x.seq < y.seq; });
    // (first use, position in uses) per edge, then in the order the edges were first met.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> firsts;
    for (std::size_t i = 0; i < uses.size(); ++i)
        if (i == 0 || uses[i].key != uses[i - 1].key)
            firsts.emplace_back(uses[i].seq, static_cast<std::uint32_t>(i));
    edgeIndex.entries.resize(firsts.size());
    std::sort(firsts.begin(), firsts.end());
    edges.resize(firsts.size());
    for (std::size_t e = 0; e < firsts.size(); ++e) {
        const std::size_t start = firsts[e].second;
        Edge& edge = edges[e];
        edge.first = static_cast<std::uint32_t>(uses[start].key & 0xFFFFFFFFu);
        edge.second = static_cast<std::uint32_t>(uses[start].key >> 32);
        edge.reversed = uses[start].reversed;
        // Uses of one key are in seq order, so the faces come out ascending, and a face that runs
        // along the edge twice is listed twice.
        for (std::size_t i = start; i < uses.size() && uses[i].key == uses[start].key; ++i)
            edge.faces.push_back(uses[i].face);
        // From here the pairs hold (position in uses, edge number). As uses is in key order,
        // sorting by position restores key order.
        firsts[e].first = static_cast<std::uint32_t>(start);
        firsts[e].second = static_cast<std::uint32_t>(e);
    }
    // Back in key order for the index.
    std::sort(firsts.begin(), firsts.end());
    for (std::size_t k = 0; k < firsts.size(); ++k)
        edgeIndex.entries[k] = {uses[firsts[k].first].key, firsts[k].second};
}

const MeshConnectivity::EdgeIndex::Entry* MeshConnectivity::EdgeIndex::find(std::uint64_t key) const {
    const auto found = std::lower_bound(entries.begin(), entries.end(), key,
                                        [](const Entry& entry, std::uint64_t k) { return entry.first < k; });
    // lower_bound stops at the first key not below the wanted one, which may be a larger key.
    return found != entries.end() && found->first == key ? &*found : end();
}

} // namespace util
