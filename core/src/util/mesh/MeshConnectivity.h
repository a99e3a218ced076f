#pragma once

#include "util/mesh/Mesh.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace util {

class MeshConnectivity;
// The connectivity of each source mesh of one operation, built on first lookup (the component
// split makes one per operation).
using MeshConnectivityCache = std::map<const Mesh*, std::unique_ptr<MeshConnectivity>>;

// The undirected edges of a mesh's faces, in the order first met (faces in order, corners in
// order), each with the faces that use it.
class MeshConnectivity {
public:
    struct Edge {
        std::uint32_t first;   // lower vertex index
        std::uint32_t second;  // higher vertex index
        std::uint8_t reversed; // first met running from the higher to the lower index
        // Two faces share a manifold edge: those stay inside the record.
        boost::container::small_vector<std::uint32_t, 2> faces;
    };

    // With a selection, an edge is taken when one end is selected (mode 0) or both are (other
    // modes).
    explicit MeshConnectivity(const Mesh& mesh, const VertexSelection* selection = nullptr, int mode = 0);

    // The first other face using the undirected edge va-vb of face faceIndex, through the cache
    // (MeshNeighbourFace.cpp); false when no other face uses it.
    static bool findNeighbourFace(const Mesh& mesh, std::uint32_t faceIndex, std::uint32_t va, std::uint32_t vb,
                                  MeshConnectivityCache& cache, std::uint32_t& neighbour);

    std::vector<Edge> edges;
    // (higher << 32) | lower to the position in `edges`.
    // Edge keys (higher vertex index << 32 | lower) in key order, each with its position in edges:
    // one block, as connectivity is built for every component split.
    class EdgeIndex {
    public:
        using Entry = std::pair<std::uint64_t, std::size_t>;
        // end() for a key of no edge.
        const Entry* find(std::uint64_t key) const;
        const Entry* end() const { return entries.data() + entries.size(); }

        std::vector<Entry> entries;
    };
    EdgeIndex edgeIndex;
};

} // namespace util
