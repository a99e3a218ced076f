/*
 * Answers occlusion queries on a triangle mesh: a cached bounding box, and two brute-force tests
 * that pair each triangle here with those of the other mesh and stop at the first hit. Both
 * meshes' positions are compared as they stand, so they must share one coordinate space.
 */
#include "util/mesh/TriangleMesh.h"

#include "util/mesh/TriangleTests.h"

namespace util {

namespace {

struct BoundingBoxBlock final : TriangleMesh::UserBlock {
    AABB<float> box;
};

using V = Vector3<float>;

} // namespace

const AABB<float>& TriangleMesh::getBoundingBox() const {
    std::lock_guard<std::mutex> guard(userBlockLock);
    // Checked and filled under the lock, so concurrent first calls build one box. Later changes to
    // the positions do not reach it.
    if (!userBlock) {
        auto block = std::make_unique<BoundingBoxBlock>();
        for (const V& p : *vertices)
            block->box.add(p);
        userBlock = std::move(block);
    }
    return static_cast<const BoundingBoxBlock&>(*userBlock).box;
}

bool TriangleMesh::intersectsAnyTriangle(const VertexList& other, const IndexList& otherIndices) const {
    const VertexList& p = *vertices;
    const IndexList& t = *indices;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        for (std::size_t j = 0; j + 2 < otherIndices.size(); j += 3)
            if (trianglesIntersect(p[t[i]], p[t[i + 1]], p[t[i + 2]], other[otherIndices[j]],
                                   other[otherIndices[j + 1]], other[otherIndices[j + 2]]))
                return true;
    return false;
}

bool TriangleMesh::touchesAnyTriangle(const VertexList& other, const IndexList& otherIndices,
                                      double maxDistance) const {
    const float limit = static_cast<float>(2.0 * maxDistance);
    const VertexList& p = *vertices;
    const IndexList& t = *indices;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const V& a = p[t[i]];
        const V& b = p[t[i + 1]];
        const V& c = p[t[i + 2]];
        V n = V::cross(b - a, c - a);
        n.normalize();
        // Plane offset: dot(n, x) + w is the signed distance of x from the plane when n has unit
        // length.
        const float w = -V::dot(n, a);
        for (std::size_t j = 0; j + 2 < otherIndices.size(); j += 3) {
            V q[3];
            bool near = true;
            for (int k = 0; k < 3 && near; ++k) {
                const V& corner = other[otherIndices[j + k]];
                const float d = V::dot(n, corner) + w;
                // The bound is strict: with maxDistance 0.5 the limit is 1, and a corner at
                // distance 1 fails. One failing corner ends the loop and rules the triangle out.
                near = std::fabs(d) < limit;
                q[k] = corner - n * d;
            }
            if (near && coplanarTrianglesIntersect(n, a, b, c, q[0], q[1], q[2]))
                return true;
        }
    }
    return false;
}

} // namespace util
