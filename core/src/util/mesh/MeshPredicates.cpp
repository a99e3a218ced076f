/*
 * Answers how two faces lie to each other by dropping the axis along which one face's normal is
 * largest and comparing outlines in the remaining plane. The inside and outside tests use the
 * plane of the second face, the edge crossing test that of the first, so swapping the faces can
 * change the answer. Depth along the dropped axis is ignored: faces far apart on parallel planes
 * can still overlap here.
 */
#include "util/mesh/MeshPredicates.h"

#include <cmath>

namespace util {

// On a tie the lower axis wins: (1,1,1) gives 0.
int dominantAxis(const Vector3<float>& n) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az > std::fmax(ax, ay))
        return 2;
    return ay > ax ? 1 : 0;
}

namespace {

Vector2<float> project(const Vector3<float>& p, int axis) {
    switch (axis) {
    case 0: return {p.z, p.y};
    case 1: return {p.x, p.z};
    default: return {p.x, p.y};
    }
}

// Stops at the first corner of fa whose place relative to fb's outline is the wanted one. An fa
// without corners gives false for both sides, so "none outside" does not prove that something is
// inside.
template <bool wantInside>
bool anyCornerOnSide(const Mesh::VertexList& vertices, const Mesh::Polygon& fa, const Mesh::Polygon& fb) {
    if (fa.vertexIndices.empty())
        return false;
    int axis = 0;
    Polygon2d ring;
    projectFaceToDominantPlane(ring, vertices, fb, axis);
    for (std::uint32_t v : fa.vertexIndices)
        if (ring.contains(project(vertices[v], axis)) == wantInside)
            return true;
    return false;
}

} // namespace

// Reuses the caller's ring and reports the axis, which points tested against the ring must be
// projected along too.
Polygon2d& projectFaceToDominantPlane(Polygon2d& ring, const Mesh::VertexList& vertices, const Mesh::Polygon& face,
                                      int& axis) {
    axis = dominantAxis(face.normal);
    ring.points.clear();
    ring.points.reserve(face.vertexIndices.size());
    for (std::uint32_t v : face.vertexIndices)
        ring.points.push_back(project(vertices[v], axis));
    return ring;
}

bool isPointInsideFace(const Mesh::VertexList& vertices, const Mesh::Polygon& face, const Vector3<float>& point) {
    int axis = 0;
    Polygon2d ring;
    projectFaceToDominantPlane(ring, vertices, face, axis);
    return ring.contains(project(point, axis));
}

bool anyVertexInsidePolygon(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces, std::size_t a,
                            std::size_t b) {
    return anyCornerOnSide<true>(vertices, faces[a], faces[b]);
}

bool anyVertexInsidePolygon(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b) {
    return anyCornerOnSide<true>(vertices, a, b);
}

bool anyVertexOutsidePolygon(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b) {
    return anyCornerOnSide<false>(vertices, a, b);
}

// Compares positions in space, not indices; the squared limit 6.4e-7 is a distance of 8e-4.
bool facesShareVertexPosition(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b) {
    for (std::uint32_t va : a.vertexIndices)
        for (std::uint32_t vb : b.vertexIndices)
            if ((vertices[va] - vertices[vb]).lengthSquared() < 6.4e-7f)
                return true;
    return false;
}

bool anyVertexOutsidePolygon(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces, std::size_t a,
                             std::size_t b) {
    return anyCornerOnSide<false>(vertices, faces[a], faces[b]);
}

bool edgeCrossesPolygonEdges(const Mesh::VertexList& vertices, std::uint32_t a0Index, std::uint32_t a1Index, int axis,
                             const Mesh::Polygon& b) {
    const std::size_t nb = b.vertexIndices.size();
    auto flat = [&](std::uint32_t v) {
        Vector3<float> p = vertices[v];
        p[axis] = 0.f;
        return p;
    };
    Vector3<float> a0 = flat(a0Index);
    Vector3<float> a1 = flat(a1Index);
    Vector3<float> d1 = a1 - a0;
    const float lengthA = d1.length();
    d1.normalize();
    for (std::size_t j = 0; j < nb; ++j) {
        Vector3<float> b0 = flat(b.vertexIndices[j]);
        Vector3<float> b1 = flat(b.vertexIndices[(j + 1) % nb]);
        Vector3<float> d = b1 - b0;
        d.normalize();
        // Closest point of a's line to b's line, as a distance s from a0.
        Vector3<float> n = Vector3<float>::cross(d1, d);
        float n2 = n.lengthSquared();
        // Both directions have unit length, so n2 is the squared sine of their angle. Parallel
        // edges are skipped, even when they overlap.
        if (n2 < 1e-8f)
            continue;
        Vector3<float> w = b0 - a0;
        float s = Vector3<float>::dot(Vector3<float>::cross(w, d), n) / n2;
        Vector3<float> x = a0 + d1 * s;
        float lengthB2 = (b1 - b0).lengthSquared();
        // The start of a's edge counts but its end does not. For a from (0,0,0) to (2,0,0) and b
        // from (1,-1,0) to (1,1,0), s is 1 and x is (1,0,0); b's squared length 4 exceeds both
        // squared distances of 1, so they cross.
        if (s >= 0.f && s < lengthA && lengthB2 > (x - b0).lengthSquared() && lengthB2 > (x - b1).lengthSquared())
            return true;
    }
    return false;
}

// A face lying wholly within the other crosses no edge and gives false; anyVertexInsidePolygon
// covers that case.
bool facesEdgesIntersect(const Mesh::VertexList& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b) {
    const std::size_t na = a.vertexIndices.size(), nb = b.vertexIndices.size();
    if (na < 3 || nb < 3)
        return false;
    const int axis = dominantAxis(a.normal);
    for (std::size_t i = 0; i < na; ++i)
        if (edgeCrossesPolygonEdges(vertices, a.vertexIndices[i], a.vertexIndices[(i + 1) % na], axis, b))
            return true;
    return false;
}

} // namespace util
