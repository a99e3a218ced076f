// Read-only questions about a mesh's shape: concavity, planarity, slabs between two planes,
// boundary length, lower height, texture-coordinate ranges and the unit-cube matrix.
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

// Answers shape queries by walking the faces, edges or vertices, without changing the mesh. The
// planarity and slab tests rely on the normals stored with the faces, so these must be current
// before the call. Angles come from Vector3::angle in radians and are turned into degrees with
// this factor before they meet a limit. Most of the tests stop at the first element that settles
// the answer, while the measuring methods go through all the elements they use.
constexpr float DEGREES_PER_RADIAN = 57.29578f;

Vector3<float> unitOrUp(Vector3<float> v) {
    v.normalize();
    return v;
}

// How far a face normal component may be from the axis and still make the face a cap.
const float capTolerance = static_cast<float>(std::tan(0.05 * 0.017453292519943295));

} // namespace

// A mesh with holes counts as concave without a look at its faces.
bool Mesh::isConcave() const {
    if (!holes.empty())
        return true;
    for (const Polygon& f : faces)
        if (isFaceConcave(f))
            return true;
    return false;
}

// Compares the normal at each corner with the stored face normal. A face with fewer than three
// corners fails the whole mesh, a triangle passes unseen, and a mesh without faces is planar.
bool Mesh::hasPlanarFaces(float toleranceDegrees) const {
    for (const Polygon& f : faces) {
        const std::size_t n = f.vertexIndices.size();
        if (n < 3)
            return false;
        if (n == 3)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            const Vector3<float>& prev = vertices[f.vertexIndices[(i + n - 1) % n]];
            const Vector3<float>& cur = vertices[f.vertexIndices[i]];
            const Vector3<float>& next = vertices[f.vertexIndices[(i + 1) % n]];
            const Vector3<float> back = unitOrUp(cur - prev);
            const Vector3<float> out = unitOrUp(next - cur);
            // Corners that hardly turn say nothing about the plane.
            if (Vector3<float>::angle(back, out) * DEGREES_PER_RADIAN < 2.f)
                continue;
            const Vector3<float> cornerNormal = unitOrUp(Vector3<float>::cross(back, out));
            const float g = Vector3<float>::angle(cornerNormal, f.normal) * DEGREES_PER_RADIAN;
            // A reflex corner of a flat face has its normal turned round, so 180 degrees must
            // count as 0: for g = 179 the deviation is min(179, 1) = 1.
            if (toleranceDegrees < std::min(g, 180.f - g))
                return false;
        }
    }
    return true;
}

// Two stages: each vertex must lie within the tolerance of one of the planes, then each face must
// be a cap across the axis or a rectangular side along it. Vertices that no face uses count too.
// `axis` is 0, 1 or 2.
bool Mesh::isSlabBetweenPlanes(int axis, float tolerance, float firstPlane, float secondPlane) const {
    for (const Vector3<float>& v : vertices) {
        const double c = v[axis];
        const auto toFirst = static_cast<float>(std::fabs(c - firstPlane));
        const auto toSecond = static_cast<float>(std::fabs(c - secondPlane));
        if (toFirst > tolerance && toSecond > tolerance)
            return false;
    }
    if (faces.empty())
        return true;
    Vector3<float> e(0.f, 0.f, 0.f);
    e[axis] = 1.f;
    std::size_t caps = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Vector3<float>& n = faces[i].normal;
        bool cap = true;
        // Signs are dropped, so for axis 1 the normals (0,1,0) and (0,-1,0) both make a cap.
        for (int j = 0; j < 3; ++j)
            if (std::fabs(std::fabs(n[j]) - e[j]) > capTolerance)
                cap = false;
        if (cap) {
            ++caps;
            continue;
        }
        if (!isFaceRectangular(static_cast<std::uint32_t>(i), 0.05))
            return false;
        if (std::fabs(Vector3<float>::angle(e, n) * DEGREES_PER_RADIAN - 90.f) > 0.05f)
            return false;
    }
    // A closed box has two caps and passes, as does a bare ring of sides with none; a box open at
    // one end has one cap and fails.
    return caps == 0 || caps == 2;
}

// Points win over edges and edges over faces: a mesh with points has length 0, one with edge
// records gives their sum, and otherwise the face edges used once are added up. Two triangles
// forming a square share the diagonal, which has count 2, so the four outer sides remain. This
// needs shared vertex indices; an edge whose faces use separate vertices counts once for each.
float Mesh::getBoundaryLength() const {
    if (!points.empty())
        return 0.f;
    float length = 0.f;
    if (!edges.empty()) {
        // Edge records of fewer than two corners have no length.
        for (const Polygon& e : edges)
            if (e.vertexIndices.size() >= 2)
                length += (vertices[e.vertexIndices[1]] - vertices[e.vertexIndices[0]]).length();
        return length;
    }
    const std::shared_ptr<const EdgeUseMap> counts = getEdgeUseCounts();
    for (const auto& [key, count] : *counts) {
        if (count != 1)
            continue;
        // The key holds the smaller vertex index in the low half and the larger in the high half.
        const auto lo = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
        const auto hi = static_cast<std::uint32_t>(key >> 32);
        length += (vertices[hi] - vertices[lo]).length();
    }
    return length;
}

// Looks in each face for corner pairs standing above one another, less than 0.5 apart in x and in
// z, and takes the lowest of their upper ends. For the corners (0,0), (4,0), (4,3), (0,5) in x and
// y the upper ends are 3 and 5, so the result is 3 - 0 = 3. Without such a pair it is 0.
float Mesh::getLowerHeight() const {
    bool found = false;
    float lowestTop = std::numeric_limits<float>::max();
    float reference = std::numeric_limits<float>::max();
    for (const Polygon& f : faces) {
        const std::size_t n = f.vertexIndices.size();
        for (std::size_t j = 0; j < n; ++j) {
            const Vector3<float>& a = vertices[f.vertexIndices[j]];
            if (j + 1 < n)
                reference = std::min(reference, a.y);
            for (std::size_t k = j + 1; k < n; ++k) {
                const Vector3<float>& b = vertices[f.vertexIndices[k]];
                if (std::fabs(static_cast<double>(a.x) - b.x) < 0.5 &&
                    std::fabs(static_cast<double>(a.z) - b.z) < 0.5) {
                    lowestTop = std::min(lowestTop, std::max(a.y, b.y));
                    found = true;
                }
            }
        }
    }
    return found ? lowestTop - reference : 0.f;
}

// Only coordinates that faces refer to count. A missing or empty set leaves both outputs
// untouched; a set that no face uses leaves minimum above maximum, which a caller can test for.
void Mesh::getUVBounds(std::size_t set, int coordinate, float& minimum, float& maximum) const {
    if (set >= uvSets.size() || uvSets[set].empty())
        return;
    minimum = std::numeric_limits<float>::max();
    maximum = -std::numeric_limits<float>::max();
    const UVSet& uvs = uvSets[set];
    for (const Polygon& f : faces) {
        for (std::uint32_t i : f.uvIndices[set]) {
            const float value = coordinate == 0 ? uvs[i].x : uvs[i].y;
            minimum = std::min(minimum, value);
            maximum = std::max(maximum, value);
        }
    }
}

Matrix<float>& Mesh::getNormalizingMatrix(Matrix<float>& out) const {
    const AABB<float>& box = getBoundingBox();
    out.setIdentity();
    for (int a = 0; a < 3; ++a) {
        const float extent = box.max[a] - box.min[a];
        // The empty box of a mesh without vertices leaves the matrix as the identity.
        if (!std::isfinite(extent))
            continue;
        // An axis without extent keeps scale 1.
        const float scale = std::fabs(static_cast<double>(box.max[a]) - box.min[a]) > 1e-25 ? 1.f / extent : 1.f;
        // Scale, then shift the box's lower corner to 0: for a range of 2 to 6 the scale is 0.25
        // and the shift -0.5, so 2 goes to 0 and 6 to 1.
        out(a, a) = scale;
        out(a, 3) = -box.min[a] * scale;
    }
    return out;
}

} // namespace util
