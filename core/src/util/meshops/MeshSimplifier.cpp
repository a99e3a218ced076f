/*
 * Greedy edge-collapse decimation driven by a cost queue with lazy updates. The constructor locks
 * the vertices that must stay, records which faces use each vertex, then rates and queues the
 * rest. A rating tries to move a vertex onto each neighbour in turn and keeps the cheapest as its
 * target. Collapsing rewrites the surrounding faces and marks the vertices around them dirty,
 * because their stored costs no longer hold. Reduction works in rounds: it skips dirty entries
 * while it collapses, then rates all dirty vertices anew and queues them again before the next
 * round.
 */
#include "util/meshops/MeshSimplifier.h"

#include "util/mesh/EdgeCounts.h"

#include <algorithm>
#include <limits>

namespace util {

namespace {

constexpr float INVALID_COLLAPSE = 1000.f;

bool contains(const Mesh::Polygon& face, std::uint32_t v) {
    return std::find(face.vertexIndices.begin(), face.vertexIndices.end(), v) != face.vertexIndices.end();
}

// Returns the number of corners when v is not in the face, so callers that cannot rule that out
// compare the result with the size.
std::size_t cornerOf(const Mesh::Polygon& face, std::uint32_t v) {
    return static_cast<std::size_t>(std::find(face.vertexIndices.begin(), face.vertexIndices.end(), v) -
                                    face.vertexIndices.begin());
}

// Only widens lo and hi, so one pair can gather the range over several faces. Callers start with
// lo at the largest float and hi at 0.
void widenAngleRange(const Mesh::VertexList& vertices, const Mesh::Polygon& polygon, float& lo, float& hi) {
    std::vector<float> angles;
    polygon.cornerAngles(vertices, angles);
    for (float a : angles) {
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
}

} // namespace

// The face normals must be up to date on entry, since the cost reads them as stored. References to
// vertices and faces are kept, so both must outlive this object.
MeshSimplifier::MeshSimplifier(const Mesh::VertexList& vertices, Mesh::PolygonList& faces, const Mesh::HoleMap& holeMap)
    : vertices(vertices), faces(faces), vertexFaces(vertices.size()), info(vertices.size()) {
    // Both ends of every boundary edge (used by one face only).
    for (const auto& [key, count] : countUndirectedEdges(faces)) {
        if (count != 1)
            continue;
        // The key packs the two vertex indices of the edge, one in each 32-bit half.
        locked.insert(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
        locked.insert(static_cast<std::uint32_t>(key >> 32));
    }
    // Every corner of a face with holes and of its holes.
    for (const auto& [outer, holeList] : holeMap.holesOfFace) {
        if (outer < faces.size())
            locked.insert(faces[outer].vertexIndices.begin(), faces[outer].vertexIndices.end());
        for (std::uint32_t h : holeList)
            if (h < faces.size())
                locked.insert(faces[h].vertexIndices.begin(), faces[h].vertexIndices.end());
    }
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::uint32_t v : faces[f].vertexIndices)
            if (v < vertexFaces.size())
                vertexFaces[v].push_back(static_cast<std::uint32_t>(f));
    // Rating reads the locked set and the face lists of the neighbourhood, so it can start only
    // once both are complete.
    for (std::uint32_t v = 0; v < vertices.size(); ++v) {
        evaluate(v);
        queueCandidate(v);
    }
}

void MeshSimplifier::queueCandidate(std::uint32_t v) {
    if (info[v].notCandidate == 0)
        queue.emplace(info[v].cost, v);
}

void MeshSimplifier::evaluate(std::uint32_t v) {
    VertexInfo& record = info[v];
    // A locked vertex gets no target and never enters the queue, but a neighbour may still
    // collapse onto it.
    if (locked.count(v) != 0) {
        record.notCandidate = 1;
        return;
    }
    // Neighbours: the corners before and after v in each of its faces.
    std::vector<std::uint32_t> ring;
    auto addToRing = [&ring](std::uint32_t u) {
        if (std::find(ring.begin(), ring.end(), u) == ring.end())
            ring.push_back(u);
    };
    float minBefore = std::numeric_limits<float>::max(), maxBefore = 0.f;
    for (std::uint32_t f : vertexFaces[v]) {
        const Mesh::Polygon& face = faces[f];
        const std::size_t n = face.vertexIndices.size();
        const std::size_t c = cornerOf(face, v);
        if (c == n)
            continue;
        // Adding n before subtracting keeps the unsigned index from wrapping: for corner 0 of 4
        // the predecessor is 3.
        addToRing(face.vertexIndices[(c + n - 1) % n]);
        addToRing(face.vertexIndices[(c + 1) % n]);
        widenAngleRange(vertices, face, minBefore, maxBefore);
    }
    record.notCandidate = 0;
    record.target = 0;
    // A vertex without faces has an empty ring and keeps this cost, which lies above
    // INVALID_COLLAPSE, so it is queued but never collapsed.
    record.cost = std::numeric_limits<float>::max();
    for (std::uint32_t u : ring) {
        float cost = collapseCost(v, u, minBefore, maxBefore);
        // The strict comparison lets the neighbour found first win a tie.
        if (cost < record.cost) {
            record.cost = cost;
            record.target = u;
        }
    }
}

float MeshSimplifier::collapseCost(std::uint32_t v, std::uint32_t u, float minBefore, float maxBefore) const {
    const std::vector<std::uint32_t>& own = vertexFaces[v];
    std::vector<std::uint32_t> shared;
    for (std::uint32_t f : own)
        if (contains(faces[f], u))
            shared.push_back(f);

    // Bending: how far each face of v turns from the nearest face that keeps the edge.
    float curvature = 0.f;
    // For unit normals the term is 0 for parallel faces, 0.5 at a right angle and 1 for opposite
    // ones. Each face counts with its best match among the faces on the edge v-u, and the worst
    // face decides. The clamp to 0 absorbs rounding when a dot product slightly exceeds 1.
    for (std::uint32_t f : own) {
        float least = std::numeric_limits<float>::max();
        for (std::uint32_t g : shared)
            least = std::min(least, (1.f - Vector3<float>::dot(faces[f].normal, faces[g].normal)) / 2.f);
        curvature = std::max(curvature, std::max(least, 0.f));
    }

    // Trial collapse: the outlines v's faces would have.
    bool invalid = false;
    float minAfter = std::numeric_limits<float>::max(), maxAfter = 0.f;
    for (std::uint32_t f : own) {
        const Mesh::Polygon& face = faces[f];
        const bool isShared = std::find(shared.begin(), shared.end(), f) != shared.end();
        // A triangle on the collapsed edge would shrink to a line and disappears, so it has no
        // shape to judge.
        if (isShared && face.vertexIndices.size() == 3)
            continue;
        Mesh::Polygon outline(face.vertexIndices);
        if (isShared) {
            outline.vertexIndices.erase(outline.vertexIndices.begin() +
                                        static_cast<std::ptrdiff_t>(cornerOf(outline, v)));
        } else {
            std::replace(outline.vertexIndices.begin(), outline.vertexIndices.end(), v, u);
        }
        Mesh::computeFaceNormal(vertices, &outline, outline.normal);
        widenAngleRange(vertices, outline, minAfter, maxAfter);
        // A triangle cannot cross itself, so its turn is tested instead: a dot product below 0.1
        // means the unit normals are more than about 84 degrees apart. Larger outlines are tested
        // for crossings against the old normal.
        if (outline.vertexIndices.size() == 3) {
            if (Vector3<float>::dot(outline.normal, face.normal) < 0.1f)
                invalid = true;
        } else if (outline.isSelfIntersecting(face.normal, vertices)) {
            invalid = true;
        }
    }

    float penalty = 0.f;
    // Only a worsening is punished: a smallest angle going from 25 to 18 adds 1, while one going
    // from 15 to 17 adds nothing.
    if (minAfter < 20.f && minAfter < minBefore)
        penalty += 1.f;
    if (maxAfter > 160.f && maxAfter > maxBefore)
        penalty += 1.f;
    if (invalid)
        penalty += INVALID_COLLAPSE;
    // On flat ground the first term is 0 whatever the length, so the penalties alone decide. With
    // a curvature of 0.5 and an edge of length 2 the cost is 1, or 2 with one angle penalty.
    return curvature * (vertices[v] - vertices[u]).length() + penalty;
}

void MeshSimplifier::collapse(std::uint32_t v) {
    const std::uint32_t u = info[v].target;
    std::vector<std::uint32_t>& ownFaces = vertexFaces[v];
    std::vector<std::uint32_t>& targetFaces = vertexFaces[u];
    std::vector<std::uint32_t> shared;
    for (std::uint32_t f : ownFaces)
        if (std::find(targetFaces.begin(), targetFaces.end(), f) != targetFaces.end())
            shared.push_back(f);
    if (shared.empty())
        return;
    // Copied, because the loop below may clear or shorten this very face before another face has
    // read u's corner data from it.
    const Mesh::Polygon reference = faces[shared.front()];
    const std::size_t referenceCorner = cornerOf(reference, u);

    // Gathered before the faces change: a cleared triangle would no longer name its third vertex,
    // whose cost changes too.
    std::set<std::uint32_t> neighbourhood;
    for (const std::vector<std::uint32_t>* list : {&ownFaces, &targetFaces})
        for (std::uint32_t f : *list)
            neighbourhood.insert(faces[f].vertexIndices.begin(), faces[f].vertexIndices.end());
    neighbourhood.erase(v);

    for (std::uint32_t f : std::vector<std::uint32_t>(ownFaces)) {
        Mesh::Polygon& face = faces[f];
        const bool isShared = std::find(shared.begin(), shared.end(), f) != shared.end();
        if (!isShared) {
            // The face takes u's corner data from the reference face at v's corner.
            const std::size_t c = cornerOf(face, v);
            if (c == face.vertexIndices.size())
                continue;
            face.vertexIndices[c] = u;
            if (!reference.normalIndices.empty() && !face.normalIndices.empty())
                face.normalIndices[c] = reference.normalIndices[referenceCorner];
            for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
                if (!reference.uvIndices[k].empty() && !face.uvIndices[k].empty())
                    face.uvIndices.entries(k)[c] = reference.uvIndices[k][referenceCorner];
            face.edgeNormals = reference.edgeNormals;
            Mesh::computeFaceNormal(vertices, &face, face.normal);
            // From now on u owns this face, so later ratings of u and its neighbours take it into
            // account.
            targetFaces.push_back(f);
        } else if (face.vertexIndices.size() >= 4) {
            face.removeCorner(cornerOf(face, v), vertices);
            Mesh::computeFaceNormal(vertices, &face, face.normal);
        } else {
            // The triangle vanishes, so its other two vertices must forget it. Otherwise their
            // lists would lead to a face without corners.
            for (std::uint32_t w : face.vertexIndices) {
                if (w == v)
                    continue;
                std::vector<std::uint32_t>& list = vertexFaces[w];
                list.erase(std::remove(list.begin(), list.end(), f), list.end());
            }
            face.clearIndices();
        }
    }
    ownFaces.clear();
    // Keeps v out of the dirty set for good. Its queue entry was already erased by the caller.
    info[v].notCandidate = 1;
    // Locked and collapsed vertices are passed over, so only vertices that may be queued become
    // dirty.
    for (std::uint32_t w : neighbourhood)
        if (info[w].notCandidate == 0)
            dirty.insert(w);
}

std::size_t MeshSimplifier::reduce(std::size_t count) {
    std::size_t collapsed = 0;
    if (count == 0)
        return 0;
    for (;;) {
        std::size_t skipped = 0;
        do {
            auto cheapest = queue.begin();
            // The queue key and the stored cost agree, because each new rating is followed by
            // dropping the old entry and queueing the new one. When even the cheapest cost reaches
            // the limit, no other entry can qualify.
            if (cheapest == queue.end() || info[cheapest->second].cost >= INVALID_COLLAPSE) {
                if (skipped == 0)
                    return collapsed;
                break;
            }
            const std::uint32_t v = cheapest->second;
            queue.erase(cheapest);
            if (dirty.count(v) == 0) {
                collapse(v);
                if (++collapsed == count)
                    return collapsed;
            } else {
                // The entry is gone from the queue, but the vertex stays in the dirty set and
                // returns with a fresh cost at the end of the round.
                ++skipped;
            }
        } while (collapsed + skipped < count && !queue.empty() && info[queue.begin()->second].cost < INVALID_COLLAPSE);

        // Stale entries of the vertices around collapses are dropped and queued again at once.
        for (auto it = queue.begin(); it != queue.end();)
            it = dirty.count(it->second) != 0 ? queue.erase(it) : std::next(it);
        // Must follow the removal above, or a vertex would be queued twice. The set is walked in
        // ascending index order, which settles the order of equal costs.
        for (std::uint32_t v : dirty) {
            evaluate(v);
            queueCandidate(v);
        }
        dirty.clear();
    }
}

} // namespace util
