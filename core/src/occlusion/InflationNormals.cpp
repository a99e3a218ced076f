/*
 * Computes one outward direction per mesh vertex from the scaled positions. A pass over the
 * triangles sums angle-weighted face normals and, beside them, edge-based fallbacks, while edges
 * too short to normalize join their ends into groups. The groups' sums are then shared, each
 * vertex picks its normal or its fallback, and a last pass turns results that leave an incident
 * face behind. The order matters: sharing needs the raw sums, and the correction needs the chosen
 * directions.
 */
#include "occlusion/Occluder.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

using V = util::Vector3<float>;

constexpr float PI_F = 3.1415927f;
constexpr float MIN_NORMAL_LENGTH = 0.01f;
constexpr float MIN_OUTWARD = 0.05f;
constexpr float TINY = 1e-25f;

// Groups of coincident vertices, joined through degenerate triangle edges.
class VertexGroups {
public:
    explicit VertexGroups(std::size_t n) : parent(n), grouped(n, false) { std::iota(parent.begin(), parent.end(), 0); }
    void join(std::uint32_t a, std::uint32_t b) {
        grouped[a] = grouped[b] = true;
        const std::uint32_t ra = find(a), rb = find(b);
        if (ra != rb)
            parent[std::max(ra, rb)] = std::min(ra, rb);
    }
    // Halves the path while climbing. As join hangs the larger root under the smaller, a root is
    // its group's lowest index: after join(7, 4) and join(4, 2), find(7) re-points 7 from 4 to 2
    // and returns 2.
    std::uint32_t find(std::uint32_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    }
    bool isGrouped(std::uint32_t v) const { return grouped[v]; }

private:
    std::vector<std::uint32_t> parent;
    std::vector<bool> grouped;
};

// Every member of a group ends with the sums over the whole group.
void shareGroupSums(VertexGroups& groups, std::vector<V>& normals, std::vector<V>& fallbacks) {
    const std::size_t n = normals.size();
    std::vector<V> sumN(n), sumF(n);
    for (std::uint32_t v = 0; v < n; ++v)
        if (groups.isGrouped(v)) {
            const std::uint32_t r = groups.find(v);
            sumN[r] += normals[v];
            sumF[r] += fallbacks[v];
        }
    // A second pass, because a root's sum is complete only after every member has been added.
    for (std::uint32_t v = 0; v < n; ++v)
        if (groups.isGrouped(v)) {
            const std::uint32_t r = groups.find(v);
            normals[v] = sumN[r];
            fallbacks[v] = sumF[r];
        }
}

struct Incidence {
    std::size_t triangle;
    float angle;
};

// Turns n towards the faces it leaves behind (n . f < 0.05) where that keeps every other incident
// face in front.
V correctNormal(const V& n, const std::vector<Incidence>& incident, const std::vector<V>& faceNormals) {
    std::vector<float> d(incident.size());
    V s{0, 0, 0};
    bool anyViolated = false;
    for (std::size_t k = 0; k < incident.size(); ++k) {
        d[k] = V::dot(faceNormals[incident[k].triangle], n);
        if (d[k] < MIN_OUTWARD) {
            anyViolated = true;
            // Weighting by corner angle keeps a face split into several triangles from pulling
            // harder than an unsplit one.
            s += faceNormals[incident[k].triangle] * incident[k].angle;
        }
    }
    if (!anyViolated || s.length() <= TINY)
        return n;
    const float sLength = s.length();
    const V sHat{s.x / sLength, s.y / sLength, s.z / sLength};
    float largest = 0;
    for (std::size_t k = 0; k < incident.size(); ++k) {
        if (!(d[k] < MIN_OUTWARD))
            continue;
        const float u = V::dot(sHat, faceNormals[incident[k].triangle]);
        // Moving along sHat would push this face further behind, so no step helps all violated
        // faces and n stays.
        if (u < 0)
            return n;
        // The step that lifts this face's dot product to 0.05 before renormalizing: with d = -0.15
        // and u = 0.8 it is 0.2 / 0.8 = 0.25. A u near zero is skipped, as the quotient would
        // explode.
        if (u >= TINY)
            largest = std::max(largest, (MIN_OUTWARD - d[k]) / u);
    }
    V corrected = n + sHat * std::min(largest, 1.0f);
    if (corrected.length() <= TINY)
        return n;
    corrected.normalize();
    // Only faces that were in front before are tested again; losing one of them discards the whole
    // correction.
    for (std::size_t k = 0; k < incident.size(); ++k)
        if (!(d[k] < MIN_OUTWARD) && V::dot(corrected, faceNormals[incident[k].triangle]) < MIN_OUTWARD)
            return n;
    return corrected;
}

} // namespace

InflationNormals computeInflationNormals(const util::TriangleMesh& mesh, const V& scale) {
    const std::vector<V>& source = *mesh.vertices;
    const std::vector<std::uint32_t>& indices = *mesh.indices;
    const std::size_t n = source.size();
    // Scaling comes first because an uneven scale changes both the corner angles and the face
    // directions.
    std::vector<V> p(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = V{source[i].x * scale.x, source[i].y * scale.y, source[i].z * scale.z};

    const std::size_t triangles = indices.size() / 3;
    std::vector<V> normals(n), fallbacks(n), faceNormals(triangles);
    std::vector<std::array<float, 3>> angles(triangles, {0, 0, 0});
    VertexGroups groups(n);
    for (std::size_t k = 0; k < triangles; ++k) {
        const std::uint32_t a = indices[3 * k], b = indices[3 * k + 1], c = indices[3 * k + 2];
        V eAB = p[b] - p[a], eAC = p[c] - p[a], eBC = p[c] - p[b];
        const bool okAB = eAB.normalize(), okAC = eAC.normalize(), okBC = eBC.normalize();
        if (!(okAB && okAC && okBC)) {
            if (!okAB)
                groups.join(a, b);
            if (!okAC)
                groups.join(a, c);
            if (!okBC)
                groups.join(b, c);
            // A triangle with a collapsed edge adds no sums; it only links vertices.
            continue;
        }
        const float alphaA = V::angle(eAB, eAC);
        const float alphaC = V::angle(eAC, eBC);
        const float alphaB = PI_F - alphaA - alphaC;
        // Points away from the two neighbours, so a corner still gets a direction when its face
        // normals cancel.
        fallbacks[a] += (eAB * alphaA + eAC * alphaA) * -1.0f;
        fallbacks[b] += eAB * alphaB - eBC * alphaB;
        fallbacks[c] += eAC * alphaC + eBC * alphaC;
        angles[k] = {alphaA, alphaB, alphaC};
        V f = V::cross(eAB, eAC);
        if (f.normalize()) {
            normals[a] += f * alphaA;
            normals[b] += f * alphaB;
            normals[c] += f * alphaC;
            faceNormals[k] = f;
        }
    }
    shareGroupSums(groups, normals, fallbacks);

    for (std::size_t v = 0; v < n; ++v) {
        float length = 0;
        V candidate = normals[v];
        // The length of the raw sum shows how far the faces agree: two opposite faces with equal
        // angles sum to zero, and the fallback takes over.
        if (candidate.normalize(length) && length >= MIN_NORMAL_LENGTH) {
            normals[v] = candidate;
        } else {
            normals[v] = fallbacks[v];
            normals[v].normalize();
        }
    }

    std::vector<std::vector<Incidence>> incident(n);
    const V zero{0, 0, 0};
    for (std::size_t k = 0; k < triangles; ++k) {
        // Still zero for triangles that were skipped or gave no usable cross product; they must
        // not count as violated faces.
        if (faceNormals[k] == zero)
            continue;
        for (int corner = 0; corner < 3; ++corner)
            incident[indices[3 * k + corner]].push_back({k, angles[k][corner]});
    }
    for (std::size_t v = 0; v < n; ++v)
        if (!incident[v].empty())
            normals[v] = correctNormal(normals[v], incident[v], faceNormals);
    return normals;
}
