// Removal of spikes: face corners whose two edges enclose an angle no larger than a tolerance,
// so that the outline runs out to a tip and straight back. The tip is cut off, and a neighbour
// that shares the longer spike edge gets the nearer base vertex inserted into that edge, which
// keeps the mesh conforming.
#include "util/mesh/Mesh.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace util {

namespace {

// The unit direction from a to b and its length; a vanishing direction is (0, 1, 0) with length 0.
Vector3<float> direction(const Vector3<float>& a, const Vector3<float>& b, float& length) {
    Vector3<float> d = b - a;
    if (!d.normalize(length))
        length = 0.f;
    return d;
}

struct Spike {
    std::size_t corner;
    bool foldsBack; // the previous and the next corner use one vertex
    float backLength;
    float outLength;
};

// Whether the angle between the unit directions a and b exceeds the limit for certain, read
// without the arc sine of Vector3::angle: an obtuse pair is at least 90 degrees apart (the limit
// is at most 59), and an acute pair no nearer than minChordSquared (the squared chord of the limit,
// widened by a thousandth) is further apart than the limit.
bool clearlyApart(const Vector3<float>& a, const Vector3<float>& b, float minChordSquared) {
    return Vector3<float>::dot(a, b) < 0.f || (a - b).lengthSquared() > minChordSquared;
}

bool findSpike(const Mesh::VertexList& vertices, const Mesh::Polygon& f, float limit, float minChordSquared,
               Spike& spike) {
    const Mesh::IndexList& c = f.vertexIndices;
    const std::size_t n = c.size();
    float lb = 0.f;
    Vector3<float> back = direction(vertices[c[0]], vertices[c[n - 1]], lb);
    for (std::size_t w = 0; w < n; ++w) {
        const std::uint32_t next = c[(w + 1) % n], prev = c[(w + n - 1) % n];
        float lo = lb;
        Vector3<float> out = back;
        if (next != prev)
            out = direction(vertices[c[w]], vertices[next], lo);
        if (lb != 0.f && lo != 0.f &&
            (next == prev ||
             (!clearlyApart(back, out, minChordSquared) && limit >= Vector3<float>::angle(back, out)))) {
            spike = {w, next == prev, lb, lo};
            return true;
        }
        back = -out;
        lb = lo;
    }
    return false;
}

} // namespace

std::uint64_t Mesh::removeSpikes(float toleranceDegrees) {
    if (toleranceDegrees < 0.f)
        return 0;
    const float limit = std::min(toleranceDegrees, 59.f) * 0.017453292f;
    const double chord = 2.0 * std::sin(static_cast<double>(limit) / 2.0) * 1.001 + 1e-6;
    const auto minChordSquared = static_cast<float>(chord * chord);

    // Most meshes have no spike: nothing is made for the work before the first is found, and the
    // work starts at that face (the faces before it have none and the search changes nothing).
    std::size_t first = 0;
    for (Spike spike; first < faces.size(); ++first)
        if (!faces[first].vertexIndices.empty() && findSpike(vertices, faces[first], limit, minChordSquared, spike))
            break;
    if (first == faces.size())
        return 0;

    std::vector<std::uint32_t> work(faces.size());
    for (std::size_t i = 0; i < work.size(); ++i)
        work[i] = static_cast<std::uint32_t>(i);
    std::vector<std::unordered_set<std::uint32_t>> facesOfVertex;
    boost::dynamic_bitset<> marked;
    std::uint64_t count = 0;

    for (std::size_t entry = first; entry < work.size(); ++entry) {
        const std::uint32_t fi = work[entry];
        if (faces[fi].vertexIndices.empty())
            continue;
        Spike spike;
        if (!findSpike(vertices, faces[fi], limit, minChordSquared, spike))
            continue;

        if (facesOfVertex.empty()) {
            facesOfVertex.resize(vertices.size());
            for (std::size_t g = 0; g < faces.size(); ++g)
                for (std::uint32_t v : faces[g].vertexIndices)
                    facesOfVertex[v].insert(static_cast<std::uint32_t>(g));
        }
        Polygon& f = faces[fi];
        const std::size_t n = f.vertexIndices.size();
        const std::size_t w = spike.corner;
        const std::uint32_t tip = f.vertexIndices[w];
        const std::size_t prevCorner = (w + n - 1) % n, nextCorner = (w + 1) % n;
        const std::size_t kCorner = spike.backLength < spike.outLength ? prevCorner : nextCorner;
        const std::size_t lCorner = kCorner == prevCorner ? nextCorner : prevCorner;
        const std::uint32_t vk = f.vertexIndices[kCorner], vl = f.vertexIndices[lCorner];

        // Neighbours along the longer spike edge get the nearer base vertex on that edge. The set is
        // copied: the loop adds faces to the set of vk, which may be the tip's.
        const std::vector<std::uint32_t> neighbours(facesOfVertex[tip].begin(), facesOfVertex[tip].end());
        for (std::uint32_t gi : neighbours) {
            if (gi == fi)
                continue;
            Polygon& g = faces[gi];
            const std::size_t m = g.vertexIndices.size();
            for (std::size_t j = 0; j < m; ++j) {
                const std::uint32_t a = g.vertexIndices[j], b = g.vertexIndices[(j + 1) % m];
                const bool pair = (a == tip && b == vl) || (a == vl && b == tip);
                if (!pair || a == vk || b == vk)
                    continue;
                if (marked.empty())
                    marked.resize(faces.size());
                marked.set(gi);
                facesOfVertex[vk].insert(gi);
                const std::size_t at = g.insertCornerFrom(faces[fi], kCorner, (j + 1) % m);
                computeFaceNormal(vertices, &g, g.normal);
                g.reinterpolateCornerAttributes(vertices, uvSets, normals, at);
                work.push_back(gi);
                break;
            }
        }

        Polygon& spiked = faces[fi];
        facesOfVertex[tip].erase(fi);
        spiked.removeCorner(w, vertices);
        if (spike.foldsBack)
            spiked.removeCorner(w % (n - 1), vertices);
        if (spiked.vertexIndices.size() >= 3) {
            computeFaceNormal(vertices, &spiked, spiked.normal);
            work.push_back(fi);
        } else {
            for (std::uint32_t v : spiked.vertexIndices)
                facesOfVertex[v].erase(fi);
            spiked.clearIndices();
        }
        ++count;
    }

    if (count == 0)
        return 0;
    for (std::size_t g = 0; g < marked.size(); ++g)
        if (marked.test(g) && !faces[g].vertexIndices.empty())
            faces[g].duplicateRepeatedVertices(vertices);
    removeInvalidHoles();
    removeEmptyFaces();
    removeUnusedVertices();
    invalidateCaches();
    return count;
}

} // namespace util
