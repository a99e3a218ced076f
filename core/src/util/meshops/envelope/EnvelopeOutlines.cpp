// The outline at a stage's cut height as new base polygons: split where it runs through one point
// twice, where a corner touches an edge or where two edges cross.
#include "util/mesh/GeometricPrimitives.h"
#include "util/meshops/envelope/EnvelopeSteps.h"

#include <deque>
#include <map>

namespace util {

namespace {

using V3 = Vector3<float>;
using IdList = std::vector<std::uint32_t>;

// Renumbers the outline from 0, so vertex i is corner i: corners {4, 7, 9} become the face {0, 1,
// 2}.
std::unique_ptr<Mesh> makeBaseMesh(const Mesh::VertexList& points, const Mesh::IndexList& corners) {
    Mesh::VertexList vertices;
    Mesh::IndexList face;
    for (std::uint32_t c : corners) {
        face.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back(points[c]);
    }
    auto mesh = std::make_unique<Mesh>("baseMesh", vertices, Mesh::PolygonList{Mesh::Polygon(face)});
    mesh->updateFaceNormals();
    return mesh;
}

template <typename List> List slice(const List& v, std::size_t from, std::size_t to) {
    return List(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
}

// Unifies the first pair of corners closer than 8e-4 and splits at the first corner whose point
// comes again; false when no point repeats.
bool splitAtRepeatedPoint(const Mesh::VertexList& points, Mesh::IndexList& corners, const IdList& ids,
                          std::deque<Mesh::IndexList>& cornerQueue, std::deque<IdList>& idQueue,
                          std::vector<std::uint32_t>& splitIds, std::vector<V3>& splitPoints) {
    const std::size_t n = corners.size();
    bool unified = false;
    for (std::size_t j = 0; j < n && !unified; ++j)
        for (std::size_t i = j + 1; i < n && !unified; ++i)
            if ((points[corners[i]] - points[corners[j]]).length() < 8e-4f) {
                // Only the index changes, so the loop below sees a true repeat. One pair is
                // unified per call; further pairs are found when the parts come back through the
                // queue.
                corners[i] = corners[j];
                unified = true;
            }
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t o = k + 1; o < n; ++o) {
            if (corners[o] != corners[k])
                continue;
            // For corners A B C B E, k is 1 and o is 3: the outer part is A B E and the inner part
            // B C. An id belongs to the edge starting at its corner, so cutting both lists at the
            // same places lets each edge keep its own.
            Mesh::IndexList outer = slice(corners, 0, k);
            IdList outerIds = slice(ids, 0, k);
            outer.insert(outer.end(), corners.begin() + static_cast<std::ptrdiff_t>(o), corners.end());
            outerIds.insert(outerIds.end(), ids.begin() + static_cast<std::ptrdiff_t>(o), ids.end());
            cornerQueue.push_back(std::move(outer));
            idQueue.push_back(std::move(outerIds));
            cornerQueue.push_back(slice(corners, k, o));
            idQueue.push_back(slice(ids, k, o));
            splitIds.push_back(ids[o]);
            splitPoints.push_back(points[corners[k]]);
            return true;
        }
    return false;
}

} // namespace

// Picks an edge and the corner to be pinched onto it. Real crossings are looked for first, near
// contacts only if there are none. The map is ordered by distance, so its first entry is the split
// that shifts the outline least.
bool findSplitCorners(const Mesh::VertexList& points, const Mesh::IndexList& corners, std::size_t& edgeStart,
                      std::size_t& corner) {
    const std::size_t n = corners.size();
    auto P = [&](std::size_t i) -> const V3& { return points[corners[i % n]]; };
    std::map<float, std::pair<std::size_t, std::size_t>> found;
    for (std::size_t i = 0; i < n; ++i) {
        const float lengthI = (P(i + 1) - P(i)).length();
        // Steps 2 to n - 2 skip the edge itself and its two neighbours, which meet it in a shared
        // corner anyway. With four corners just the opposite edge remains.
        for (std::size_t step = 2; step + 2 <= n; ++step) {
            const std::size_t j = (i + step) % n;
            V3 x;
            float t;
            if (!intersectLines3d(P(i), P(i + 1), P(j), P(j + 1) - P(j), 1, x, t))
                continue;
            const float lengthJSq = (P(j + 1) - P(j)).lengthSquared();
            if (!(t >= 0.f && t < lengthI && lengthJSq > (x - P(j)).lengthSquared() &&
                  lengthJSq > (x - P(j + 1)).lengthSquared()))
                continue;
            const float di0 = (x - P(i)).length(), di1 = (x - P(i + 1)).length();
            const float dj0 = (x - P(j)).length(), dj1 = (x - P(j + 1)).length();
            // Each crossing offers two candidates: the end of edge i nearest to the crossing
            // against edge j, and the nearest end of j against edge i.
            found[di1 <= di0 ? di1 : di0] = {j, di1 <= di0 ? (i + 1) % n : i};
            found[dj1 <= dj0 ? dj1 : dj0] = {i, dj1 <= dj0 ? (j + 1) % n : j};
        }
    }
    if (found.empty())
        for (std::size_t j = 0; j < n; ++j) {
            const V3 &a = P(j), &b = P(j + 1);
            const float length = (b - a).length();
            V3 u = b - a;
            u.normalize();
            for (std::size_t e = 0; e < n; ++e) {
                if (e == j || e == (j + 1) % n)
                    continue;
                const V3 w = P(e) - a;
                const float distance = (w - u * V3::dot(w, u)).length();
                // A corner touches when it lies within 0.0064 of the edge's line and closer to
                // both ends than the edge is long, which rules out corners far beyond the ends.
                if (distance < 0.0064f && (P(e) - a).length() < length && (P(e) - b).length() < length)
                    found[distance] = {j, e};
            }
        }
    if (found.empty())
        return false;
    edgeStart = found.begin()->second.first;
    corner = found.begin()->second.second;
    return true;
}

// Cuts edge j at corner k, which must not be an end of that edge. With six corners, j = 1 and k =
// 4, A is {4, 2, 3} and B is {4, 5, 0, 1}. Corner k occurs in both, and so does the id of edge j,
// since each part keeps one piece of it.
void splitPolygonAtCorners(const Mesh::IndexList& corners, const std::vector<std::uint32_t>& ids, std::size_t j,
                           std::size_t k, Mesh::IndexList& cornersA, Mesh::IndexList& cornersB,
                           std::vector<std::uint32_t>& idsA, std::vector<std::uint32_t>& idsB) {
    const std::size_t n = corners.size();
    cornersA = {corners[k]};
    idsA = {ids[j]};
    for (std::size_t i = (j + 1) % n; i != k; i = (i + 1) % n) {
        cornersA.push_back(corners[i]);
        idsA.push_back(ids[i]);
    }
    cornersB.clear();
    idsB.clear();
    for (std::size_t i = k;; i = (i + 1) % n) {
        cornersB.push_back(corners[i]);
        idsB.push_back(ids[i]);
        if (i == j)
            break;
    }
}

// Collects the start of each remaining top edge as an outline and divides that until no part
// touches itself. meshesOut and idsOut correspond by position; with fewer than three points there
// is no mesh and idsOut holds a single empty list.
void extractNewBaseMeshes(const Mesh& cutSideFaces, const std::vector<std::uint32_t>& edgeIds,
                          std::vector<std::unique_ptr<Mesh>>& meshesOut,
                          std::vector<std::vector<std::uint32_t>>& idsOut, std::vector<std::uint32_t>& splitIdsOut,
                          std::vector<Vector3<float>>& splitPointsOut) {
    meshesOut.clear();
    idsOut.assign(1, {});
    splitIdsOut.clear();
    splitPointsOut.clear();

    Mesh::VertexList points;
    IdList ids;
    for (std::size_t i = 0; i < cutSideFaces.faces.size() && i < edgeIds.size(); ++i) {
        const Mesh::IndexList& c = cutSideFaces.faces[i].vertexIndices;
        // A triangle has closed to an apex, so it contributes no edge to the new outline.
        if (c.size() == 3)
            continue;
        if (c.size() != 4) {
            writeEnvelopeDiagnostic(" extractNewBaseMeshes(): something went wrong! face " + std::to_string(i) +
                                    " has " + std::to_string(c.size()) + " vertices.");
            // An unexpected corner count discards the points gathered so far; points and ids are
            // cleared together to stay parallel.
            points.clear();
            ids.clear();
            continue;
        }
        points.push_back(cutSideFaces.vertices[c[3]]);
        ids.push_back(edgeIds[i]);
    }
    if (points.size() < 3)
        return;
    Mesh::IndexList all;
    for (std::uint32_t k = 0; k < points.size(); ++k)
        all.push_back(k);
    // Three edges all adjoin one another, so there is nothing to split.
    if (ids.size() < 4) {
        meshesOut.push_back(makeBaseMesh(points, all));
        idsOut[0] = ids;
        return;
    }

    // Drops the empty list put in at the start, so that each mesh gets the ids at its own index.
    idsOut.clear();
    std::deque<Mesh::IndexList> cornerQueue{all};
    std::deque<IdList> idQueue{ids};
    // Both queues are filled and emptied in step. Each split yields parts with fewer corners than
    // the polygon it came from, so the loop ends.
    while (!cornerQueue.empty()) {
        Mesh::IndexList corners = std::move(cornerQueue.front());
        IdList polygonIds = std::move(idQueue.front());
        cornerQueue.pop_front();
        idQueue.pop_front();
        // A part with two corners encloses no area and is dropped, though its split has already
        // been recorded.
        if (corners.size() < 3)
            continue;
        if (splitAtRepeatedPoint(points, corners, polygonIds, cornerQueue, idQueue, splitIdsOut, splitPointsOut))
            continue;
        std::size_t edgeStart = 0, corner = 0;
        if (corners.size() >= 4 && findSplitCorners(points, corners, edgeStart, corner)) {
            splitIdsOut.push_back(polygonIds[edgeStart]);
            splitPointsOut.push_back(points[corners[corner]]);
            Mesh::IndexList a, b;
            IdList idsA, idsB;
            splitPolygonAtCorners(corners, polygonIds, edgeStart, corner, a, b, idsA, idsB);
            cornerQueue.push_back(std::move(a));
            idQueue.push_back(std::move(idsA));
            cornerQueue.push_back(std::move(b));
            idQueue.push_back(std::move(idsB));
            continue;
        }
        meshesOut.push_back(makeBaseMesh(points, corners));
        idsOut.push_back(std::move(polygonIds));
    }
}

} // namespace util
