// Re-joining of the surviving pieces of one cut face along their shared edges.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"
#include "util/meshops/FaceLoops.h"

#include <algorithm>
#include <set>

namespace util {

namespace {

// The larger index fills the high 32 bits, so (3, 7) and (7, 3) give the same key. The cast must
// come before the shift, because a 32-bit value can't be shifted by 32.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t hi = std::max(a, b), lo = std::min(a, b);
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
}

// Sorts a copy, which leaves the loop order alone and brings repeats together: 4 5 6 4 7 sorts to
// 4 4 5 6 7.
bool repeatsVertex(const Mesh::Polygon& p) {
    Mesh::IndexList v = p.vertexIndices;
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) != v.end();
}

void moveHoles(std::map<std::uint32_t, Mesh::IndexList>& holesOf, std::uint32_t from, std::uint32_t to) {
    auto it = holesOf.find(from);
    if (it == holesOf.end())
        return;
    Mesh::IndexList moved = std::move(it->second);
    holesOf.erase(it);
    Mesh::IndexList& target = holesOf[to];
    target.insert(target.end(), moved.begin(), moved.end());
}

} // namespace

// Merged-away pieces stay in the list as empty entries, so piece indices hold until the final
// compaction.
void Mesh::rejoinPieces(VertexList& vertices, PolygonList& pieces, FaceHoleMap& holeMap) {
    FaceHoleMap holesOf;
    PolygonList extracted;
    for (int pass = 0; pass < 2; ++pass) {
        // Ends because changed is set only when a join empties a piece, so five pieces allow at
        // most four joins.
        for (bool changed = true; changed;) {
            changed = false;
            Mesh view;
            view.faces = pieces;
            const MeshConnectivity connectivity(view);
            // Emptied for every sweep: a pair refused now may join once a neighbour has grown.
            std::set<std::uint64_t> tried;
            for (const MeshConnectivity::Edge& edge : connectivity.edges) {
                if (edge.faces.size() != 2 || edge.faces[0] == edge.faces[1])
                    continue;
                const std::uint32_t m = edge.faces[0], o = edge.faces[1];
                const std::uint64_t key = pairKey(m, o);
                if (pieces[m].vertexIndices.empty() || pieces[o].vertexIndices.empty() || tried.count(key) != 0)
                    continue;
                // The merge writes to both pieces, so copies are needed to undo a refused join.
                const Polygon keptM = pieces[m], keptO = pieces[o];
                mergeFacesWithSharedEdge(vertices, pieces[m], pieces[o], edge.first);
                // A merge that left o standing changed nothing; counting it would meet the same
                // pair in every sweep.
                const bool declined = !pieces[o].vertexIndices.empty();
                const bool repeated = !declined && repeatsVertex(pieces[m]);
                if (declined || (pass == 0 && repeated)) {
                    pieces[m] = keptM;
                    pieces[o] = keptO;
                    tried.insert(key);
                    continue;
                }
                changed = true;
                // The first pass goes on with the same connectivity; pieces it has emptied are
                // skipped above.
                if (pass == 0)
                    continue;
                PolygonList loops;
                if (repeated)
                    extractAndRemoveHoles(vertices, pieces[m], loops, true);
                // Holes left under the emptied piece o would be lost, since o gets no new index
                // below.
                moveHoles(holesOf, o, m);
                for (Polygon& loop : loops) {
                    // The size before the push is the index this loop is about to take.
                    holesOf[m].push_back(static_cast<std::uint32_t>(extracted.size()));
                    extracted.push_back(std::move(loop));
                }
                break;
            }
        }
    }
    PolygonList out;
    FaceHoleMap map;
    std::vector<std::uint32_t> newIndex(pieces.size(), HOLE_END);
    for (std::uint32_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].vertexIndices.empty()) {
            newIndex[i] = static_cast<std::uint32_t>(out.size());
            out.push_back(std::move(pieces[i]));
        }
    // Holes follow the pieces: with three pieces left, extracted loop 0 is returned as index 3.
    const auto c = static_cast<std::uint32_t>(out.size());
    for (const auto& [old, holes] : holesOf)
        if (old < newIndex.size() && newIndex[old] != HOLE_END)
            for (std::uint32_t h : holes)
                map[newIndex[old]].push_back(c + h);
    for (Polygon& h : extracted)
        out.push_back(std::move(h));
    pieces = std::move(out);
    holeMap = std::move(map);
}

} // namespace util
