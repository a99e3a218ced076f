// Which edges and polygons meet at each vertex, for the clean-up steps that decide per vertex.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"

#include <boost/dynamic_bitset.hpp>

namespace util {

namespace {

bool takes(const VertexSelection* selection, std::uint32_t v) {
    return selection == nullptr || (v < selection->size() && selection->test(v));
}

} // namespace

void Mesh::buildVertexEdgeLists(std::vector<IndexList>& out, const MeshConnectivity& connectivity,
                                const VertexSelection* selection) const {
    out.assign(vertices.size(), IndexList());
    for (std::size_t e = 0; e < connectivity.edges.size(); ++e) {
        const MeshConnectivity::Edge& edge = connectivity.edges[e];
        for (std::uint32_t v : {edge.first, edge.second})
            if (v < out.size() && takes(selection, v))
                out[v].push_back(static_cast<std::uint32_t>(e));
    }
}

void Mesh::buildVertexPolygonLists(std::vector<IndexList>& out, const HoleMap* holeMap,
                                   const VertexSelection* selection) const {
    out.assign(vertices.size(), IndexList());
    const PolygonList& polygons = getPrimaryPolygons();
    for (std::size_t f = 0; f < polygons.size(); ++f) {
        const auto face = static_cast<std::uint32_t>(f);
        if (holeMap != nullptr && holeMap->findOuterFace(face) != HOLE_END)
            continue;
        for (std::uint32_t v : polygons[f].vertexIndices)
            if (v < out.size() && takes(selection, v))
                out[v].push_back(face);
    }
}

} // namespace util
