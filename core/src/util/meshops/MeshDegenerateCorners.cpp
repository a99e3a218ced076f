// Removal of thin corners face by face: a corner whose neighbours lie (almost) on one line through
// it, a straight corner or a thin spike, goes, the closest case first, until no corner is within
// the tolerance.
#include "util/mesh/Mesh.h"

#include <boost/dynamic_bitset.hpp>

#include <queue>
#include <vector>

namespace util {

namespace {

// Squared distance from x to the line through y and z (to y when y and z coincide).
float squaredDistanceToLine(const Vector3<float>& x, const Vector3<float>& y, const Vector3<float>& z) {
    const Vector3<float> d = z - y;
    const float length2 = d.lengthSquared();
    if (length2 < 1e-25f)
        return (x - y).lengthSquared();
    return Vector3<float>::cross(x - y, d).lengthSquared() / length2;
}

struct Candidate {
    std::size_t previous, corner, next;
    float measure;
};

// Smallest measure on top; equal measures give the smaller corner first.
struct LaterFirst {
    bool operator()(const Candidate& a, const Candidate& b) const {
        if (a.measure != b.measure)
            return a.measure > b.measure;
        return a.corner > b.corner;
    }
};

} // namespace

bool Mesh::Polygon::removeDegenerateCorners(const VertexList& vertices, Polygon& polygon, float squaredTolerance,
                                            const VertexSelection* selection) {
    IndexList& c = polygon.vertexIndices;
    const std::size_t n = c.size();
    if (n < 3) {
        polygon.clearIndices();
        return true;
    }
    auto selected = [&](std::size_t corner) {
        return selection == nullptr || (c[corner] < selection->size() && selection->test(c[corner]));
    };
    std::vector<bool> removed(n, false);
    std::size_t remaining = n;
    std::priority_queue<Candidate, std::vector<Candidate>, LaterFirst> queue;
    auto evaluate = [&](std::size_t k) {
        std::size_t p = (k + n - 1) % n, q = (k + 1) % n;
        while (removed[p])
            p = (p + n - 1) % n;
        while (removed[q])
            q = (q + 1) % n;
        const Vector3<float>& P = vertices[c[p]];
        const Vector3<float>& K = vertices[c[k]];
        const Vector3<float>& N = vertices[c[q]];
        const float b = squaredDistanceToLine(N, K, P);
        const float d = squaredDistanceToLine(P, K, N);
        if (squaredTolerance > b || squaredTolerance > d)
            queue.push({p, k, q, d < b ? d : b});
    };
    for (std::size_t k = 0; k < n; ++k)
        if (selected(k))
            evaluate(k);
    if (queue.empty())
        return false;
    while (!queue.empty()) {
        const Candidate top = queue.top();
        queue.pop();
        if (removed[top.previous] || removed[top.corner] || removed[top.next])
            continue;
        removed[top.corner] = true;
        if (--remaining < 3) {
            polygon.clearIndices();
            return true;
        }
        if (selected(top.previous))
            evaluate(top.previous);
        if (selected(top.next))
            evaluate(top.next);
    }
    std::size_t start = 0;
    while (removed[start])
        ++start;
    for (std::size_t step = 1; step < n; ++step) {
        const std::size_t k = (start + step) % n;
        if (removed[k])
            c[k] = c[(k + n - 1) % n];
    }
    return true;
}

void Mesh::removeDegenerateCorners(float tolerance, VertexSelection* selection) {
    if (faces.empty())
        return;
    const float squared = tolerance * tolerance;
    bool any = false;
    for (Polygon& face : faces)
        if (Polygon::removeDegenerateCorners(vertices, face, squared, selection))
            any = true;
    if (!any)
        return;
    // Repeats dropped without splitting; faces made small here stay.
    repairFaces({.noSplit = true, .keepSmall = true});
    removeUnusedVertices(selection);
    updateFaceNormals();
    invalidateCaches();
}

} // namespace util
