// Faces whose loops touch or share runs: loops split off as holes, faces joined along shared runs.
#include "util/meshops/FaceLoops.h"

#include "util/mesh/IndexLists.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace util {

namespace {

using V = Vector3<float>;

std::size_t next(std::size_t i, std::size_t n) {
    return (i + 1) % n;
}
// n is added before the subtraction so that i = 0 gives n - 1 instead of wrapping the unsigned
// value; n must not be zero.
std::size_t prev(std::size_t i, std::size_t n) {
    return (i + n - 1) % n;
}

V unitOr010(V v) {
    v.normalize();
    return v;
}

} // namespace

float cornerAngleDegrees(const Mesh::VertexList& vertices, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return V::angle(unitOr010(vertices[a] - vertices[b]), unitOr010(vertices[c] - vertices[b])) * 57.29578f;
}

// Moves corner m along the bisector of its two edges' in-plane perpendiculars. With normal (0, 0,
// 1), an edge along +x followed by one along +y gives (0, 1, 0) and (-1, 0, 0), so the corner goes
// toward (-1, 1, 0), into a counterclockwise face. The result is that of the recomputed normal.
bool Mesh::nudgeCornerInward(VertexList& vertices, Polygon& polygon, std::size_t m) {
    const std::size_t n = polygon.vertexIndices.size();
    const V& pm = vertices[polygon.vertexIndices[m]];
    const V& pp = vertices[polygon.vertexIndices[prev(m, n)]];
    const V& pq = vertices[polygon.vertexIndices[next(m, n)]];
    const V u = unitOr010(V::cross(polygon.normal, pm - pp));
    const V v = unitOr010(V::cross(polygon.normal, pq - pm));
    V direction = u + v;
    // The perpendiculars cancel when the two edges fold back on each other; the corner then slides
    // along its outgoing edge.
    if (direction.length() <= 1e-25f)
        direction = unitOr010(pq - pm);
    else
        direction.normalize();
    // This writes the shared vertex, so any other face that uses the index moves too.
    // splitOffOneLoop therefore gives the corner a vertex of its own first.
    vertices[polygon.vertexIndices[m]] = pm + direction * 0.0016f;
    return computeFaceNormal(vertices, &polygon, polygon.normal);
}

// Finds the stretch of corners that both faces pass in opposite directions and returns its length
// in vertices, 0 if key is not in this face or no corner is shared. For {1, 2, 3, 4}, other {3, 2,
// 5, 6} and key 2 the run is 2, 3: start is 1, otherStart is 0 and the length is 2.
std::size_t Mesh::Polygon::findSharedRun(const Polygon& other, std::uint32_t key, std::size_t& start,
                                         std::size_t& otherStart) const {
    const IndexList& f = vertexIndices;
    const IndexList& g = other.vertexIndices;
    const std::size_t n = f.size(), m = g.size();
    const auto keyAt = std::find(f.begin(), f.end(), key);
    if (keyAt == f.end())
        return 0;
    const auto k = static_cast<std::size_t>(keyAt - f.begin());
    std::size_t c = n, gc = m;
    for (std::size_t step = 0; step < n && c == n; ++step) {
        const std::size_t i = (k + step) % n;
        const auto found = std::find(g.begin(), g.end(), f[i]);
        if (found != g.end()) {
            c = i;
            gc = static_cast<std::size_t>(found - g.begin());
        }
    }
    if (c == n)
        return 0;
    // The shorter loop bounds the run; without the limit, two faces that match all the way round
    // would be walked forever.
    const std::size_t limit = std::min(n, m);
    std::size_t length = 1;
    std::size_t first = c, firstG = gc; // the run's first corner here and its partner in other
    while (length < limit && f[prev(first, n)] == g[next(firstG, m)]) {
        first = prev(first, n);
        firstG = next(firstG, m);
        ++length;
    }
    std::size_t last = c, lastG = gc;
    while (length < limit && f[next(last, n)] == g[prev(lastG, m)]) {
        last = next(last, n);
        lastG = prev(lastG, m);
        ++length;
    }
    start = first;
    // The other face walks the run backward, so its own first corner of the run is the partner of
    // the last corner here.
    otherStart = lastG;
    return length;
}

// Joins count corners of other, from otherStart on, to this loop from the run's last corner round
// to its first. Corners strictly inside the run are left out. Here start is one past the run's
// first corner, as mergeFacesWithSharedEdge passes it.
Mesh::Polygon Mesh::Polygon::mergeLoopAlongRun(std::size_t start, const Polygon& other, std::size_t otherStart,
                                               std::size_t count, std::size_t run) const {
    const std::size_t n = vertexIndices.size(), m = other.vertexIndices.size();
    Polygon out;
    for (std::size_t k = 0; k < count; ++k)
        out.appendCornerFrom(other, (otherStart + k) % m, false);
    const std::size_t end = (start + run + n - 2) % n;
    const std::size_t runStart = prev(start, n);
    for (std::size_t i = end;; i = next(i, n)) {
        out.appendCornerFrom(*this, i, false);
        if (i == runStart)
            break;
    }
    out.edgeNormals = edgeNormals;
    out.normal = normal;
    return out;
}

void mergeFacesWithSharedEdge(const Mesh::VertexList& vertices, Mesh::Polygon& face1, Mesh::Polygon& face2,
                              std::uint32_t key) {
    std::size_t start = 0, otherStart = 0;
    const std::size_t run = face1.findSharedRun(face2, key, start, otherStart);
    if (run <= 1)
        return;
    const std::size_t n = face1.vertexIndices.size(), m = face2.vertexIndices.size();
    // The run covers both loops completely, so no outline is left to build.
    if (n == m && run == n) {
        face1.clearIndices();
    } else {
        // Faces {1, 2, 3, 4} and {3, 2, 5, 6} with run 2, 3 call this with start 2, otherStart 2
        // and count 2. Corners 5, 6 come first, then 3, 4, 1, 2, which is the joint outline.
        face1 = face1.mergeLoopAlongRun((start + 1) % n, face2, (run + otherStart) % m, m - run, run);
        Mesh::computeFaceNormal(vertices, &face1, face1.normal);
    }
    face2.clearIndices();
}

namespace {

enum class LoopSplit {
    DONE,  // the face visits no vertex twice (or is what was left of it)
    AGAIN, // the face changed and may still visit a vertex twice
    SPLIT, // a loop was split off into the hole; both may still visit a vertex twice
};

// One step of extractAndRemoveHoles on the face.
LoopSplit splitOffOneLoop(Mesh::VertexList& vertices, Mesh::Polygon& face, Mesh::Polygon& hole, bool spikeHandling) {
    const Mesh::IndexList& c = face.vertexIndices;
    if (allDistinct(c))
        return LoopSplit::DONE;
    const std::size_t n = c.size();
    // n marks "not found"; since allDistinct has failed, the search ends with d < i on the first
    // repeated pair.
    std::size_t d = n, i = n;
    for (std::size_t a = 0; a < n && d == n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            if (c[a] == c[b]) {
                d = a;
                i = b;
                break;
            }
    // Widen over a doubled bridge, then find the two runs of the shared stretch.
    for (std::size_t step = 0; step < n && c[next(i, n)] == c[prev(d, n)] && next(i, n) != d; ++step) {
        d = prev(d, n);
        i = next(i, n);
    }
    std::size_t e1 = d, e2 = i;
    for (std::size_t step = 0; step < n && e1 != e2 && next(e1, n) != e2 && c[prev(e2, n)] == c[next(e1, n)];
         ++step) {
        e1 = next(e1, n);
        e2 = prev(e2, n);
    }
    const bool singleVertex = e1 == d;
    // Copied now because c refers to the face's own list, which is replaced before the vertex is
    // needed again.
    const std::uint32_t sharedVertex = c[d];
    if (spikeHandling && singleVertex) {
        for (std::size_t corner : {d, i})
            if (cornerAngleDegrees(vertices, c[prev(corner, n)], c[corner], c[next(corner, n)]) < 0.5f) {
                // Removing a corner shifts the positions found above, so the step ends here and
                // the search starts afresh.
                face.removeCorner(corner, vertices);
                return LoopSplit::AGAIN;
            }
    }

    Mesh::Polygon loop1, loop2;
    for (std::size_t k = next(e1, n);; k = next(k, n)) {
        loop1.appendCornerFrom(face, k, false);
        if (k == e2)
            break;
    }
    for (std::size_t k = i; k != d; k = next(k, n))
        loop2.appendCornerFrom(face, k, false);
    // Turning a loop changes only where it starts. The coordinate and normal lists turn along with
    // the vertices to stay matched corner by corner.
    rotateIndices(loop2.vertexIndices, 2);
    for (Mesh::IndexList& uv : loop2.uvIndices.held())
        rotateIndices(uv, 2);
    rotateIndices(loop2.normalIndices, 2);
    if (face.edgeNormals != 0 && !loop2.normalIndices.empty())
        rotateIndices(loop2.normalIndices, loop2.normalIndices.size() - 1); // each corner takes its follower's
    for (Mesh::Polygon* loop : {&loop1, &loop2}) {
        loop->edgeNormals = face.edgeNormals;
        loop->normal = face.normal;
    }

    // Fewer than three corners enclose no area, so such a loop is discarded and no hole comes out.
    if (loop1.vertexIndices.size() < 3) {
        if (loop2.vertexIndices.size() >= 3)
            face = std::move(loop2);
        else
            face.clearIndices();
        return LoopSplit::DONE;
    }
    if (loop2.vertexIndices.size() < 3) {
        face = std::move(loop1);
        return LoopSplit::DONE;
    }
    const V n0 = face.normal;
    const bool ok1 = Mesh::computeFaceNormal(vertices, &loop1, loop1.normal);
    const bool ok2 = Mesh::computeFaceNormal(vertices, &loop2, loop2.normal);
    // Only one loop has a usable normal: it becomes the face, and the other is dropped instead of
    // being reported as a hole.
    if (ok1 != ok2) {
        face = std::move(ok1 ? loop1 : loop2);
        return LoopSplit::AGAIN;
    }
    // The loop that turned against the old normal is the hole: s1 = -1 and s2 = 1 detach the
    // first. If the signs don't decide, the smaller area is detached, and the second loop on a
    // tie.
    const float s1 = V::dot(loop1.normal, n0), s2 = V::dot(loop2.normal, n0);
    bool firstIsHole = true;
    if (s2 > 0.f && s1 < 0.f)
        firstIsHole = true;
    else if (s1 > 0.f && s2 < 0.f)
        firstIsHole = false;
    else
        firstIsHole = Mesh::computeFaceArea(vertices, loop2, loop2.normal) >
                      Mesh::computeFaceArea(vertices, loop1, loop1.normal);
    const bool bySize = !((s2 > 0.f && s1 < 0.f) || (s1 > 0.f && s2 < 0.f));
    hole = std::move(firstIsHole ? loop1 : loop2);
    face = std::move(firstIsHole ? loop2 : loop1);
    if (spikeHandling && singleVertex) {
        // By size the first loop is the one detached, whichever stays.
        Mesh::Polygon& detached = bySize ? (firstIsHole ? hole : face) : hole;
        const auto at = std::find(detached.vertexIndices.begin(), detached.vertexIndices.end(), sharedVertex);
        if (at != detached.vertexIndices.end()) {
            const V position = vertices[sharedVertex];
            // Appending leaves existing indices valid, and the nudge then moves this loop's corner
            // alone.
            vertices.push_back(position);
            *at = static_cast<std::uint32_t>(vertices.size() - 1);
            Mesh::nudgeCornerInward(vertices, detached, static_cast<std::size_t>(at - detached.vertexIndices.begin()));
        }
    }
    return LoopSplit::SPLIT;
}

} // namespace

// A face may visit thousands of vertices twice: the loops are worked off from a list, not by
// recursion. The list ends with the loop being worked on; the face is its first element, and
// every other loop joins the holes once it is done (after the holes split off it).
void extractAndRemoveHoles(Mesh::VertexList& vertices, Mesh::Polygon& face, Mesh::PolygonList& holes,
                           bool spikeHandling) {
    std::vector<Mesh::Polygon> open;
    open.push_back(std::move(face));
    for (;;) {
        Mesh::Polygon hole;
        switch (splitOffOneLoop(vertices, open.back(), hole, spikeHandling)) {
        case LoopSplit::AGAIN: break;
        // The new hole is worked on before the loop it came from, which stays below it in the list
        // and is looked at again later.
        case LoopSplit::SPLIT: open.push_back(std::move(hole)); break;
        case LoopSplit::DONE:
            if (open.size() == 1) {
                face = std::move(open.front());
                return;
            }
            holes.push_back(std::move(open.back()));
            open.pop_back();
            break;
        }
    }
}

} // namespace util
