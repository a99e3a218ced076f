// Consistent face orientation: faces joined by edges of exactly two faces form pieces; each
// piece is turned so that, weighted by area, its faces look away from a point just below it.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"

#include <algorithm>
#include <deque>

namespace util {

namespace {

enum : std::uint8_t { UNVISITED = 0, SAME = 1, OPPOSITE = 2 };

// The state K gets from B (state s) through the first edge the two faces share: the opposite of s
// when K runs along it in B's direction, s when K runs against it. UNVISITED when they share none.
std::uint8_t stateAcrossSharedEdge(const Mesh::Polygon& b, const Mesh::Polygon& k, std::uint8_t s) {
    const std::size_t nb = b.vertexIndices.size(), nk = k.vertexIndices.size();
    for (std::size_t i = 0; i < nb; ++i) {
        const std::uint32_t b0 = b.vertexIndices[i], b1 = b.vertexIndices[(i + 1) % nb];
        for (std::size_t j = 0; j < nk; ++j) {
            const std::uint32_t k0 = k.vertexIndices[j], k1 = k.vertexIndices[(j + 1) % nk];
            if (b0 == k0 && b1 == k1)
                return s == SAME ? OPPOSITE : SAME;
            if (b0 == k1 && b1 == k0)
                return s;
        }
    }
    return UNVISITED;
}

} // namespace

void Mesh::conformOrientation(const Matrix<float>& m) {
    removeAllVertexNormals();
    if (faces.empty())
        return;
    const MeshConnectivity connectivity(*this);
    const HoleMap holeMap(holes);

    VertexList world;
    world.reserve(vertices.size());
    AABB<float> bounds;
    for (const Vector3<float>& v : vertices) {
        world.push_back(m.transformPoint(v));
        bounds.add(world.back());
    }
    auto referenceOf = [](const AABB<float>& box) {
        return Vector3<double>((static_cast<double>(box.min.x) + box.max.x) / 2.0, static_cast<double>(box.min.y) - 1.0,
                               (static_cast<double>(box.min.z) + box.max.z) / 2.0);
    };

    std::vector<std::uint8_t> state(faces.size(), UNVISITED);
    std::vector<std::uint32_t> piece;
    std::deque<std::uint32_t> queue;
    for (std::size_t start = 0; start < faces.size(); ++start) {
        if (state[start] != UNVISITED)
            continue;
        piece.clear();
        auto give = [&](std::uint32_t f, std::uint8_t s) {
            state[f] = s;
            piece.push_back(f);
            queue.push_back(f);
        };
        give(static_cast<std::uint32_t>(start), SAME);

        while (!queue.empty()) {
            const std::uint32_t b = queue.front();
            queue.pop_front();
            const std::uint8_t s = state[b];
            const Polygon& face = faces[b];
            const std::size_t n = face.vertexIndices.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t v0 = face.vertexIndices[i], v1 = face.vertexIndices[(i + 1) % n];
                const std::uint64_t key = (static_cast<std::uint64_t>(std::max(v0, v1)) << 32) | std::min(v0, v1);
                const auto it = connectivity.edgeIndex.find(key);
                if (it == connectivity.edgeIndex.end())
                    continue;
                // Edges of one face, or of three and more, do not join pieces.
                const auto& users = connectivity.edges[it->second].faces;
                if (users.size() != 2)
                    continue;
                for (std::uint32_t k : users) {
                    if (state[k] != UNVISITED)
                        continue;
                    const std::uint8_t ks = stateAcrossSharedEdge(face, faces[k], s);
                    if (ks != UNVISITED)
                        give(k, ks);
                }
            }
            // Holes turn together with their outer faces.
            const std::uint32_t outer = holeMap.findOuterFace(b);
            if (outer != HOLE_END && outer < faces.size() && state[outer] == UNVISITED)
                give(outer, s);
            if (const IndexList* holesOfB = holeMap.find(b))
                for (std::uint32_t h : *holesOfB)
                    if (h < faces.size() && state[h] == UNVISITED)
                        give(h, s);
        }

        AABB<float> pieceBounds;
        if (piece.size() >= 2) {
            for (std::uint32_t f : piece)
                for (std::uint32_t v : faces[f].vertexIndices)
                    pieceBounds.add(world[v]);
        } else {
            pieceBounds = bounds;
        }
        const Vector3<double> reference = referenceOf(pieceBounds);
        double sum = 0.0;
        for (std::uint32_t f : piece) {
            if (holeMap.findOuterFace(f) != HOLE_END || faces[f].vertexIndices.empty())
                continue;
            Vector3<float> n;
            computeFaceNormal(world, &faces[f], n);
            const double area = computeFaceArea(world, faces[f], n);
            const Vector3<float>& p = world[faces[f].vertexIndices[0]];
            const double toward = n.x * (p.x - reference.x) + n.y * (p.y - reference.y) + n.z * (p.z - reference.z);
            sum += state[f] == OPPOSITE ? -area * toward : area * toward;
        }
        const std::uint8_t turned = sum > 0.0 ? OPPOSITE : SAME;
        for (std::uint32_t f : piece)
            if (state[f] == turned)
                faces[f].reverse();
    }
    invalidateCaches();
}

} // namespace util
