/*
 * Answers small geometric questions for polygon work: where lines, planes and rays meet, and how a
 * polygon bends at a corner. The functions share no state and do not call one another. The
 * intersection tests return false on a miss and leave their outputs unwritten, so callers must
 * check the result before reading them. The corner tests reduce the corner number modulo the
 * corner count, which lets callers pass the number after the last corner.
 */
#include "util/mesh/GeometricPrimitives.h"

#include <cmath>

namespace util {

bool intersectLines3d(const Vector3<float>& p1, const Vector3<float>& p2, const Vector3<float>& q,
                      const Vector3<float>& d, int mode, Vector3<float>& out, float& parameter) {
    using V = Vector3<float>;
    V d1 = p2 - p1;
    d1.normalize();
    const V n = V::cross(d1, d);
    const float nn = n.lengthSquared();
    // nn is the squared length of d times the squared sine of the angle between the lines. For a
    // unit d the limit rejects lines within about 0.006 degrees of parallel, before the divisions
    // by nn.
    if (nn < 1e-8f)
        return false;
    const V w = q - p1;
    const float s = V::dot(V::cross(w, d), n) / nn;
    const float t = V::dot(V::cross(w, d1), n) / nn;
    // c1 and c2 are the points where the two lines come closest. s is a distance, as d1 has unit
    // length, while t counts multiples of d.
    const V c1 = p1 + d1 * s;
    const V c2 = q + d * t;
    if (mode == 2) {
        out = c2;
        parameter = t;
        return true;
    }
    // Modes 1 and 2 accept skew lines and differ in whose point and parameter they return. Any
    // other mode requires the closest points to lie within 0.001 of each other, compared as
    // squares.
    if (mode != 1 && (c1 - c2).lengthSquared() > 1e-6f)
        return false;
    out = c1;
    parameter = s;
    return true;
}

bool intersectPlaneSegment(Vector3<float>& out, const Vector3<float>& n, float offset, const Vector3<float>& a,
                           const Vector3<float>& b) {
    const float m = Vector3<float>::dot(n, b - a);
    if (std::fabs(m) < 1e-8f)
        return false;
    // The plane is n . x + offset = 0. For n = (0, 0, 1), offset -2 and a segment from z = 0 to z
    // = 4, m is 4 and t is 0.5, the point at z = 2. t is not limited to 0..1, so the point can lie
    // beyond either end.
    const float t = (-offset - Vector3<float>::dot(n, a)) / m;
    out = a + (b - a) * t;
    return true;
}

bool intersectRayTriangle(const Vector3<float>& o, const Vector3<float>& d, const Vector3<float>& a,
                          const Vector3<float>& b, const Vector3<float>& c, float& t, float& u, float& v) {
    using V = Vector3<float>;
    const V e1 = b - a, e2 = c - a;
    const V p = V::cross(d, e2);
    const float det = V::dot(e1, p);
    // The absolute value lets the ray hit the triangle from both sides; only a determinant near
    // zero, as for a ray parallel to the plane, is refused.
    if (std::fabs(det) < 1e-5f)
        return false;
    const V s = o - a;
    const float uu = V::dot(s, p) / det;
    if (uu < 0.f || uu > 1.f)
        return false;
    const V q = V::cross(s, e1);
    const float vv = V::dot(d, q) / det;
    if (vv < 0.f || uu + vv > 1.f)
        return false;
    // t counts multiples of d and its sign is not tested, so a hit behind the origin returns true
    // with a negative t. u weighs b, v weighs c, and a gets 1 - u - v.
    t = V::dot(e2, q) / det;
    u = uu;
    v = vv;
    return true;
}

bool isCornerNearlyStraight(const Mesh& mesh, const Mesh::Polygon& face, std::size_t corner, float limitDegrees) {
    const Mesh::IndexList& c = face.vertexIndices;
    const std::size_t n = c.size();
    const std::size_t i = corner % n;
    Vector3<float> d1 = mesh.vertices[c[i]] - mesh.vertices[c[(i + n - 1) % n]];
    Vector3<float> d2 = mesh.vertices[c[(i + 1) % n]] - mesh.vertices[c[i]];
    d1.normalize();
    d2.normalize();
    // Both directions follow the loop, so going straight on gives 0 degrees and a square corner
    // 90. The factor turns radians into degrees.
    return limitDegrees > Vector3<float>::angle(d1, d2) * 57.29578f;
}

bool isReflexCorner(const Mesh::VertexList& vertices, const Mesh::Polygon& face, std::size_t corner) {
    const Mesh::IndexList& c = face.vertexIndices;
    const std::size_t n = c.size();
    if (n == 0)
        return false;
    const std::size_t i = corner % n;
    const Vector3<float>& prev = vertices[c[(i + n - 1) % n]];
    const Vector3<float>& here = vertices[c[i]];
    const Vector3<float>& next = vertices[c[(i + 1) % n]];
    // At a convex corner this product points along the face normal, at a reflex one against it.
    // With the normal (0, 0, 1), an edge along (1, 0, 0) followed by one along (0, -1, 0) gives
    // (0, 0, -1), a reflex corner.
    Vector3<float> k = Vector3<float>::cross(here - prev, next - here);
    k.normalize();
    const float ax = std::fabs(k.x), ay = std::fabs(k.y), az = std::fabs(k.z);
    int axis = 2;
    if (ax > ay && ax > az)
        axis = 0;
    else if (ay > ax && ay > az)
        axis = 1;
    return k[axis] * face.normal[axis] < 0.f;
}

// Shifts the loop by one place, last index first: 4, 5, 6 becomes 6, 4, 5. The destination needs
// room for all entries and must not overlap the source, whose entries are still read after the
// first write.
void copyIndicesRotated(const Mesh::IndexList& source, std::uint32_t* destination) {
    const std::size_t n = source.size();
    if (n == 0)
        return;
    destination[0] = source[n - 1];
    for (std::size_t i = 1; i < n; ++i)
        destination[i] = source[i - 1];
}

} // namespace util
