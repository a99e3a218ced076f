// Removal of vertices that lie on a straight line between their two neighbours. The decision is
// made per vertex on the mesh's edge connectivity, so a vertex shared by several faces leaves all
// of them or none.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"

#include <algorithm>
#include <map>
#include <set>

namespace util {

namespace {

std::uint32_t otherEnd(const MeshConnectivity::Edge& edge, std::uint32_t v) {
    return edge.first == v ? edge.second : edge.first;
}

std::size_t cornerOf(const Mesh::Polygon& face, std::uint32_t v) {
    const auto it = std::find(face.vertexIndices.begin(), face.vertexIndices.end(), v);
    return static_cast<std::size_t>(it - face.vertexIndices.begin());
}

} // namespace

std::uint64_t Mesh::removeCollinearVertices(float toleranceDegrees, bool respectTexCoords, VertexSelection* selection,
                                            bool keepBoundary) {
    const MeshConnectivity connectivity(*this, selection, 0);
    std::vector<IndexList> vertexEdges;
    buildVertexEdgeLists(vertexEdges, connectivity, selection);
    if (keepBoundary)
        for (const MeshConnectivity::Edge& edge : connectivity.edges)
            if (edge.faces.size() < 2) {
                vertexEdges[edge.first].clear();
                vertexEdges[edge.second].clear();
            }
    // Only a vertex between exactly two neighbours is a candidate; one with a single edge is the
    // end of a dangling edge, not a corner on a line.
    for (std::size_t v = 0; v < vertexEdges.size(); ++v) {
        std::set<std::uint32_t> neighbours;
        for (std::uint32_t e : vertexEdges[v])
            neighbours.insert(otherEnd(connectivity.edges[e], static_cast<std::uint32_t>(v)));
        if (neighbours.size() != 2)
            vertexEdges[v].clear();
    }

    const double straightFrom = 180.0 - static_cast<double>(toleranceDegrees);
    std::uint64_t count = 0;
    bool emptied = false;
    for (std::size_t v = 0; v < vertexEdges.size(); ++v) {
        const auto j = static_cast<std::uint32_t>(v);
        if (vertexEdges[v].empty())
            continue;
        std::map<std::uint32_t, IndexList> faceEdges;
        for (std::uint32_t e : vertexEdges[v])
            for (std::uint32_t f : connectivity.edges[e].faces) {
                IndexList& list = faceEdges[f];
                if (std::find(list.begin(), list.end(), e) == list.end())
                    list.push_back(e);
            }
        std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> removals;
        std::set<std::uint32_t> blocked;
        for (const auto& [f, list] : faceEdges) {
            // A face meeting the vertex with one edge only has no corner there to straighten.
            if (list.size() < 2 || cornerOf(faces[f], j) == faces[f].vertexIndices.size())
                continue;
            const Vector3<float>& pj = vertices[j];
            Vector3<float> a = vertices[otherEnd(connectivity.edges[list[0]], j)] - pj;
            Vector3<float> b = vertices[otherEnd(connectivity.edges[list[1]], j)] - pj;
            a.normalize();
            b.normalize();
            const float degrees = Vector3<float>::angle(a, b) * 57.29578f;
            if (!(static_cast<double>(degrees) >= straightFrom))
                continue;
            removals.push_back({f, {list[0], list[1]}});
            if (respectTexCoords && !cornerUVsInterpolated(faces[f], cornerOf(faces[f], j))) {
                blocked.insert(list[0]);
                blocked.insert(list[1]);
            }
        }
        for (const auto& [f, pair] : removals) {
            if (blocked.count(pair.first) != 0 || blocked.count(pair.second) != 0)
                continue;
            Polygon& face = faces[f];
            if (face.vertexIndices.size() >= 4) {
                face.removeCorner(cornerOf(face, j), vertices);
            } else {
                face.clearIndices();
                emptied = true;
            }
            ++count;
        }
    }
    if (count == 0)
        return 0;
    removeUnusedVertices(selection);
    invalidateCaches();
    updateFaceNormals();
    if (emptied)
        removeEmptyFaces();
    return count;
}

} // namespace util
