/*
 * Answers two questions on raw positions: whether a point lies inside an indexed mesh, and whether
 * two triangles touch. The first casts axis rays and looks at the parity of the distinct hits on
 * each. The second rejects by plane distances, then compares the stretches the two triangles cover
 * on the line where their planes meet, and falls back to a 2D test when there is no such line.
 * Everything works on the arguments and local variables alone, so calls share no changing state.
 */
#include "util/mesh/TriangleTests.h"

#include "util/mesh/GeometricPrimitives.h"

#include <cmath>
#include <unordered_set>

namespace util {

namespace {

using V = Vector3<float>;

// Hits that round to the same multiple of this step count as one crossing: distances 1.0 and
// 1.0002 give 1250 and 1250.25, and both round to 1250.
constexpr float HIT_QUANTUM = 0.0008f;
constexpr float PLANE_EPSILON = 1e-7f;

// Distinct quantised hit distances in front of the point along the direction.
std::size_t countCrossings(const V& point, const V& direction, const std::vector<V>& positions,
                           const std::vector<std::uint32_t>& indices, std::unordered_set<float>& seen) {
    seen.clear();
    // Writing the bound as i + 2 < size leaves out an incomplete last triple and cannot wrap on an
    // empty list, as size - 2 would.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        float t, u, v;
        if (!intersectRayTriangle(point, direction, positions[indices[i]], positions[indices[i + 1]],
                                  positions[indices[i + 2]], t, u, v))
            continue;
        // Hits behind the point, or exactly at it, do not count for this direction.
        if (t > 0)
            seen.insert(std::rintf(t / HIT_QUANTUM));
    }
    return seen.size();
}

// Solves the crossing of two edges without dividing: d / f is the position along the edge from v0,
// e / f the position along u0 to u1, and both must lie in 0 to 1. With v0 = (0, 0), a = (2, 0), u0
// = (1, -1) and u1 = (1, 1), f is 4, d is 2 and e is 2, so the edges cross at their middles.
// Parallel edges give f = 0 and report no crossing.
bool edgeEdgeTest(float ax, float ay, const V& v0, const V& u0, const V& u1, int i0, int i1) {
    const float bx = u0[i0] - u1[i0];
    const float by = u0[i1] - u1[i1];
    const float cx = v0[i0] - u0[i0];
    const float cy = v0[i1] - u0[i1];
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0)
            return e >= 0 && e <= f;
        return e <= 0 && e >= f;
    }
    return false;
}

bool edgeAgainstTriangleEdges(const V& v0, const V& v1, const V& u0, const V& u1, const V& u2, int i0, int i1) {
    const float ax = v1[i0] - v0[i0];
    const float ay = v1[i1] - v0[i1];
    return edgeEdgeTest(ax, ay, v0, u0, u1, i0, i1) || edgeEdgeTest(ax, ay, v0, u1, u2, i0, i1) ||
           edgeEdgeTest(ax, ay, v0, u2, u0, i0, i1);
}

// The point must be strictly on the same side of all three edges, whichever way the triangle
// winds. A point on an edge makes a product 0 and is not inside.
bool pointInTriangle(const V& p, const V& u0, const V& u1, const V& u2, int i0, int i1) {
    auto side = [&](const V& a, const V& b) {
        const float ea = b[i1] - a[i1];
        const float eb = -(b[i0] - a[i0]);
        const float ec = -ea * a[i0] - eb * a[i1];
        return ea * p[i0] + eb * p[i1] + ec;
    };
    const float d0 = side(u0, u1);
    const float d1 = side(u1, u2);
    const float d2 = side(u2, u0);
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

// The interval of one triangle on the line of the two planes, in the division-free form; false
// when the triangle is coplanar with the other plane.
bool computeIntervals(float vv0, float vv1, float vv2, float d0, float d1, float d2, float d0d1, float d0d2, float& a,
                      float& b, float& c, float& x0, float& x1) {
    // Each branch picks the corner that stands alone on its side of the plane, and the interval
    // ends are a + b / x0 and a + c / x1. For positions 0, 2, 4 and distances 1, 1, -1 the third
    // corner is alone: a = 4, b = 4, c = 2, x0 = x1 = -2, so the interval runs from 2 to 3.
    if (d0d1 > 0) {
        a = vv2, b = (vv0 - vv2) * d2, c = (vv1 - vv2) * d2, x0 = d2 - d0, x1 = d2 - d1;
    } else if (d0d2 > 0) {
        a = vv1, b = (vv0 - vv1) * d1, c = (vv2 - vv1) * d1, x0 = d1 - d0, x1 = d1 - d2;
    } else if (d1 * d2 > 0 || d0 != 0) {
        // From here on no two corners are known to share a side through corner 0, so zeros matter:
        // the chosen corner needs a distance other than 0, or x0 and x1 could vanish.
        a = vv0, b = (vv1 - vv0) * d0, c = (vv2 - vv0) * d0, x0 = d0 - d1, x1 = d0 - d2;
    } else if (d1 != 0) {
        a = vv1, b = (vv0 - vv1) * d1, c = (vv2 - vv1) * d1, x0 = d1 - d0, x1 = d1 - d2;
    } else if (d2 != 0) {
        a = vv2, b = (vv0 - vv2) * d2, c = (vv1 - vv2) * d2, x0 = d2 - d0, x1 = d2 - d1;
    } else {
        return false;
    }
    return true;
}

float snapToPlane(float d) {
    return std::fabs(d) < PLANE_EPSILON ? 0.0f : d;
}

} // namespace

bool isPointInsideMesh(const V& point, const std::vector<V>& positions, const std::vector<std::uint32_t>& indices) {
    static const V DIRECTIONS[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // One set serves all six rays, so its storage is reused. An empty mesh gives 0 crossings on
    // the first ray, which is even, hence outside.
    std::unordered_set<float> seen;
    for (const V& direction : DIRECTIONS)
        if (countCrossings(point, direction, positions, indices, seen) % 2 == 0)
            return false;
    return true;
}

bool coplanarTrianglesIntersect(const V& n, const V& v0, const V& v1, const V& v2, const V& u0, const V& u1,
                                const V& u2) {
    const float a0 = std::fabs(n.x), a1 = std::fabs(n.y), a2 = std::fabs(n.z);
    int i0, i1;
    // For n = (0.1, 0.2, 0.9) the z component is largest, so x and y are kept. Dropping the
    // largest one keeps the projected triangles from collapsing to a line.
    if (a0 > a1) {
        if (a0 > a2)
            i0 = 1, i1 = 2;
        else
            i0 = 0, i1 = 1;
    } else if (a2 > a1) {
        i0 = 0, i1 = 1;
    } else {
        i0 = 0, i1 = 2;
    }
    // Without any edge crossing the triangles are either apart or one holds the other entirely, so
    // testing a single corner each way is enough.
    return edgeAgainstTriangleEdges(v0, v1, u0, u1, u2, i0, i1) ||
           edgeAgainstTriangleEdges(v1, v2, u0, u1, u2, i0, i1) ||
           edgeAgainstTriangleEdges(v2, v0, u0, u1, u2, i0, i1) || pointInTriangle(v0, u0, u1, u2, i0, i1) ||
           pointInTriangle(u0, v0, v1, v2, i0, i1);
}

bool trianglesIntersect(const V& v0, const V& v1, const V& v2, const V& u0, const V& u1, const V& u2) {
    // The normal is not normalised, so du0 to du2 are distances multiplied by its length.
    const V n1 = V::cross(v1 - v0, v2 - v0);
    const float d1 = -V::dot(n1, v0);
    const float du0 = snapToPlane(V::dot(n1, u0) + d1);
    const float du1 = snapToPlane(V::dot(n1, u1) + d1);
    const float du2 = snapToPlane(V::dot(n1, u2) + d1);
    const float du0du1 = du0 * du1, du0du2 = du0 * du2;
    // Two positive products mean that all three corners are strictly on one side. A corner snapped
    // to 0 makes a product 0 and keeps the pair in the test.
    if (du0du1 > 0 && du0du2 > 0)
        return false;

    const V n2 = V::cross(u1 - u0, u2 - u0);
    const float d2 = -V::dot(n2, u0);
    const float dv0 = snapToPlane(V::dot(n2, v0) + d2);
    const float dv1 = snapToPlane(V::dot(n2, v1) + d2);
    const float dv2 = snapToPlane(V::dot(n2, v2) + d2);
    const float dv0dv1 = dv0 * dv1, dv0dv2 = dv0 * dv2;
    if (dv0dv1 > 0 && dv0dv2 > 0)
        return false;

    // Positions along the line are compared through its largest component alone: projecting on
    // that axis keeps their order and saves computing real distances.
    const V line = V::cross(n1, n2);
    int index = 0;
    float largest = std::fabs(line.x);
    if (std::fabs(line.y) > largest)
        largest = std::fabs(line.y), index = 1;
    if (std::fabs(line.z) > largest)
        index = 2;

    float a, b, c, x0, x1, d, e, f, y0, y1;
    if (!computeIntervals(v0[index], v1[index], v2[index], dv0, dv1, dv2, dv0dv1, dv0dv2, a, b, c, x0, x1))
        return coplanarTrianglesIntersect(n1, v0, v1, v2, u0, u1, u2);
    if (!computeIntervals(u0[index], u1[index], u2[index], du0, du1, du2, du0du1, du0du2, d, e, f, y0, y1))
        return coplanarTrianglesIntersect(n1, v0, v1, v2, u0, u1, u2);

    // Both intervals are multiplied by x0 * x1 * y0 * y1 to avoid the divisions. That factor may
    // be negative and turn the ends round, but it does so for both alike, and the swaps below
    // restore the order.
    const float xx = x0 * x1, yy = y0 * y1, xxyy = xx * yy;
    float tmp = a * xxyy;
    float s1 = tmp + b * x1 * yy, e1 = tmp + c * x0 * yy;
    tmp = d * xxyy;
    float s2 = tmp + e * xx * y1, e2 = tmp + f * xx * y0;
    if (s1 > e1)
        std::swap(s1, e1);
    if (s2 > e2)
        std::swap(s2, e2);
    // Intervals that share just an end point count as intersecting.
    return !(e1 < s2 || e2 < s1);
}

} // namespace util
