// Closing the openings a plane cut leaves: the cut faces' boundary edges on the plane are chained
// into loops, each loop becomes a cap face, and caps inside caps of opposite orientation become
// their holes.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshPredicates.h"
#include "util/meshops/EdgeLoops.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace util {

namespace {

// Collects the face's edges whose two ends are both marked, turned round: a cap has to run along a
// shared edge against the neighbouring face to be oriented consistently with it. With 4 and 7
// marked, the face 4, 7, 9 yields the edge from 7 to 4. Vertices beyond the end of marked count as
// unmarked.
void appendReversedEdges(const Mesh::Polygon& face, const std::vector<bool>& marked, Mesh::DirectedEdgeList& edges) {
    const Mesh::IndexList& c = face.vertexIndices;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const std::uint32_t v = c[i], w = c[(i + 1) % c.size()];
        if (v < marked.size() && w < marked.size() && marked[v] && marked[w])
            edges.push_back({w, v});
    }
}

} // namespace

void Mesh::collectMarkedEdges(const IndexList& faceList, const VertexSelection& marked,
                              DirectedEdgeList& edges) const {
    edges.clear();
    // The selection is copied into the form that appendReversedEdges takes, which
    // collectEdgesInPlane uses as well.
    std::vector<bool> bits(marked.size());
    for (std::size_t v = 0; v < marked.size(); ++v)
        bits[v] = marked.test(v);
    for (std::uint32_t f : faceList)
        if (f < faces.size())
            appendReversedEdges(faces[f], bits, edges);
}

void Mesh::collectEdgesInPlane(const Polygon& polygon, DirectedEdgeList& edges, float tolerance) const {
    edges.clear();
    if (polygon.vertexIndices.empty())
        return;
    Plane plane;
    plane.normal = polygon.normal;
    // Puts the polygon's first vertex on the plane: with normal (0, 0, 1) and a vertex at z = 5, d
    // is -5.
    plane.d = -Vector3<float>::dot(polygon.normal, vertices[polygon.vertexIndices[0]]);
    std::vector<float> distances;
    computePlaneDistances(distances, plane, tolerance);
    std::vector<bool> onPlane(distances.size());
    // Only an exact zero counts as on the plane; the tolerance goes into computePlaneDistances and
    // is not applied again here.
    for (std::size_t v = 0; v < distances.size(); ++v)
        onPlane[v] = distances[v] == 0.f;
    for (const Polygon& face : faces)
        appendReversedEdges(face, onPlane, edges);
}

// Consumes the edges and appends the caps as one block from firstCap to the end, the range that
// assignCapHoles works on.
void Mesh::capOpenings(DirectedEdgeList& edges) {
    const auto firstCap = static_cast<std::uint32_t>(faces.size());
    std::vector<DirectedEdgeList> loops;
    extractEdgeLoops(edges, loops);
    for (const DirectedEdgeList& loop : loops) {
        Polygon cap;
        // The start of each edge gives one corner; the last edge ends at the first corner, so its
        // end must not be added.
        for (const DirectedEdge& e : loop)
            cap.vertexIndices.push_back(e.from);
        computeFaceNormal(vertices, &cap, cap.normal);
        // Skipped before anything is appended, so a rejected cap leaves no unused normal or
        // coordinate behind.
        if (computeFaceArea(vertices, cap, cap.normal) < static_cast<double>(1e-6f))
            continue;
        const std::size_t n = cap.vertexIndices.size();
        if (!normals.empty()) {
            normals.push_back(cap.normal);
            // A cap is flat, so its n corners share the one normal just added.
            cap.normalIndices.assign(n, static_cast<std::uint32_t>(normals.size() - 1));
        }
        for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
            // Sets not in use stay empty; in the others the cap's corners share a single (0, 0).
            if (uvSets[s].empty())
                continue;
            uvSets[s].push_back({0.f, 0.f});
            cap.uvIndices.edit(s).assign(n, static_cast<std::uint32_t>(uvSets[s].size() - 1));
        }
        faces.push_back(std::move(cap));
    }
    if (faces.size() > firstCap + 1)
        assignCapHoles(firstCap);
    if (faces.size() > firstCap)
        invalidateCaches();
}

void Mesh::assignCapHoles(std::uint32_t firstCap) {
    const auto end = static_cast<std::uint32_t>(faces.size());
    if (firstCap >= end)
        return;
    const Vector3<float> firstNormal = faces[firstCap].normal;
    bool opposite = false;
    for (std::uint32_t c = firstCap + 1; c < end; ++c)
        opposite = opposite || Vector3<float>::dot(faces[c].normal, firstNormal) < 0.f;
    // A hole must face against its container. If no cap opposes the first one, the pairwise
    // containment tests below are skipped.
    if (!opposite)
        return;

    // Inner counts as inside only if none of its vertices lies outside outer, the two share no
    // vertex position and no edges cross. Caps that merely touch at a vertex are thus not nested.
    auto inside = [&](std::uint32_t inner, std::uint32_t outer) {
        return !anyVertexOutsidePolygon(vertices, faces, inner, outer) &&
               !facesShareVertexPosition(vertices, faces[outer], faces[inner]) &&
               !facesEdgesIntersect(vertices, faces[outer], faces[inner]);
    };
    // Maps a cap to the caps inside it at any depth; caps that contain nothing have no entry.
    std::map<std::uint32_t, std::set<std::uint32_t>> contained;
    for (std::uint32_t x = firstCap; x < end; ++x)
        for (std::uint32_t y = x + 1; y < end; ++y) {
            if (inside(y, x))
                contained[x].insert(y);
            else if (inside(x, y))
                contained[y].insert(x);
        }

    std::vector<std::uint32_t> order;
    for (const auto& entry : contained)
        order.push_back(entry.first);
    // A cap holding more caps comes first, so an outer cap is handled before those inside it. The
    // sort has to precede the pruning below, which changes these counts.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return contained[a].size() > contained[b].size();
    });
    // Direct children only: a cap inside another cap of the same container belongs to that one.
    const auto all = contained;
    // If 10 contains 11 and 12, and 11 contains 12, then 10 keeps only 11 and 11 keeps 12. The
    // test reads the unpruned copy, so the order of erasing does not matter.
    for (auto& [container, caps] : contained)
        for (auto it = caps.begin(); it != caps.end();) {
            bool nested = false;
            for (std::uint32_t other : all.at(container)) {
                const auto found = all.find(other);
                nested = nested || (other != *it && found != all.end() && found->second.count(*it) != 0);
            }
            it = nested ? caps.erase(it) : std::next(it);
        }

    std::set<std::uint32_t> isHole;
    HoleMap assigned(IndexList{});
    for (std::uint32_t container : order) {
        // A cap that is already a hole takes no holes itself: with 11 a hole of 10, cap 12 inside
        // 11 stays a face of its own.
        if (isHole.count(container) != 0)
            continue;
        const Vector3<float>& n = faces[container].normal;
        for (std::uint32_t v : contained[container]) {
            if (isHole.count(v) != 0 || !(Vector3<float>::dot(faces[v].normal, n) < 0.f))
                continue;
            bool conflict = false;
            if (const IndexList* given = assigned.find(container))
                for (std::uint32_t h : *given)
                    conflict = conflict || anyVertexInsidePolygon(vertices, faces, v, h) ||
                               anyVertexInsidePolygon(vertices, faces, h, v) ||
                               facesEdgesIntersect(vertices, faces[v], faces[h]);
            // Holes of one container must not overlap, so a cap that meets an earlier hole is not
            // added to this container.
            if (conflict)
                continue;
            assigned.addHole(container, v);
            isHole.insert(v);
        }
    }
    IndexList entries;
    assigned.toHoleList(entries);
    // Appended after the entries the mesh already had, which stay as they are.
    holes.insert(holes.end(), entries.begin(), entries.end());
}

} // namespace util
