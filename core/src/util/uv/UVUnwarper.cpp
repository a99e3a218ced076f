/*
 * Lays the texture-coordinate intervals covered by a geometry's triangles end to end in scene
 * length, and maps a position on that line back to a coordinate. The constructor triangulates a
 * scaled copy of each mesh through addMesh, which hands one interval and one length scale per
 * accepted triangle to the collector. The collector keeps its pieces disjoint and sorted by start,
 * with the sum and count from which the average scale is taken. Only after the last mesh does the
 * constructor assign the unwarped extents that toTextureCoordinate searches, so these belong to
 * the pieces present at that moment.
 */
#include "util/uv/UVUnwarper.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/Triangulator.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace util {

namespace {

constexpr float TINY = 1e-8f;

float along(bool v, const Vector2<float>& uv) {
    return v ? uv.y : uv.x;
}

float across(bool v, const Vector2<float>& uv) {
    return v ? uv.x : uv.y;
}

} // namespace

// Replaces a piece that has the same start and leaves the unwarped extent at its unset defaults.
void UVUnwarper::RangeCollector::store(float start, float end, float scaleSum, std::int32_t count) {
    ranges[start] = Range{start, end, scaleSum, count};
}

void UVUnwarper::RangeCollector::addRange(float lo, float hi, float scale) {
    // A NaN key would break the map's order.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    struct Piece {
        float lo, hi, sum;
        std::int32_t count;
    };
    // Work list of parts still to be compared with the stored pieces. Adding [1, 3] with scale 5
    // to a stored [0, 2] with scale 3 stores [0, 1] with sum 3 and queues [1, 2] with sum 8 and
    // count 2, and [2, 3] with sum 5; both then find no overlap and are stored.
    std::deque<Piece> queue{{lo, hi, scale, 1}};
    while (!queue.empty()) {
        const Piece p = queue.front();
        queue.pop_front();
        // The first piece ending after p.lo: the last one starting at or before p.lo when it
        // reaches past p.lo, else the first starting after it.
        auto found = ranges.upper_bound(p.lo);
        if (found != ranges.begin() && std::prev(found)->second.end > p.lo)
            found = std::prev(found);
        if (found == ranges.end()) {
            store(p.lo, p.hi, p.sum, p.count);
            continue;
        }
        // Copied, because the erase destroys the stored piece whose parts are put back below.
        const Range c = found->second;
        ranges.erase(found);
        const float sum = c.scaleSum + p.sum;
        const std::int32_t count = c.count + p.count;
        if (p.lo == c.start && p.hi == c.end) {
            store(p.lo, p.hi, sum, count);
        } else if (c.start >= p.lo && c.start >= p.hi) {
            store(p.lo, p.hi, p.sum, p.count);
            store(c.start, c.end, c.scaleSum, c.count);
        } else if (p.lo >= c.start && p.lo >= c.end) {
            store(c.start, c.end, c.scaleSum, c.count);
            store(p.lo, p.hi, p.sum, p.count);
        } else if (c.start >= p.lo && c.end >= p.hi) {
            if (c.start - p.lo > TINY)
                store(p.lo, c.start, p.sum, p.count);
            if (p.hi - c.start > TINY)
                queue.push_back({c.start, p.hi, sum, count});
            if (c.end - p.hi > TINY)
                queue.push_back({p.hi, c.end, c.scaleSum, c.count});
        } else if (c.start >= p.lo && p.hi >= c.end) {
            if (c.start - p.lo > TINY)
                store(p.lo, c.start, p.sum, p.count);
            // The part beyond c.end may reach further stored pieces, so it has to pass through the
            // queue instead of being stored directly.
            queue.push_back({c.start, c.end, sum, count});
            if (p.hi - c.end > TINY)
                queue.push_back({c.end, p.hi, p.sum, p.count});
        } else if (p.lo >= c.start && p.hi >= c.end) {
            if (p.lo - c.start > TINY)
                store(c.start, p.lo, c.scaleSum, c.count);
            if (c.end - p.lo > TINY)
                queue.push_back({p.lo, c.end, sum, count});
            if (p.hi - c.end > TINY)
                queue.push_back({c.end, p.hi, p.sum, p.count});
        } else {
            if (p.lo - c.start > TINY)
                store(c.start, p.lo, c.scaleSum, c.count);
            queue.push_back({p.lo, p.hi, sum, count});
            if (c.end - p.hi > TINY)
                queue.push_back({p.hi, c.end, c.scaleSum, c.count});
        }
    }
}

// Weights each corner by the difference of the other coordinate at the two other corners, over
// twice the signed area d. Reversing the corner order flips both signs and leaves the result
// unchanged. Texture corners (0, 0), (1, 0), (0, 1) at positions (0, 0, 0), (2, 0, 0), (0, 0, 3)
// give (2, 0, 0) for u.
Vector3<float> computeUVGradient(bool v, const Vector2<float> t[3], const Vector3<float> p[3]) {
    const float d = ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x)) * 0.5f;
    if (std::fabs(d) < TINY)
        return {0.f, 0.f, 0.f};
    const float twice = 2.f * d;
    if (!v)
        return (p[0] * (t[1].y - t[2].y) + p[1] * (t[2].y - t[0].y) + p[2] * (t[0].y - t[1].y)) * (1.f / twice);
    return (p[0] * (t[2].x - t[1].x) + p[1] * (t[0].x - t[2].x) + p[2] * (t[1].x - t[0].x)) * (1.f / twice);
}

// An edge whose ends agree in the other coordinate already has the wanted direction, so it is used
// before any line is constructed. In the example of computeUVGradient the edge 0 -> 1 has v = 0 at
// both ends; its unit direction (1, 0, 0) with the gradient (2, 0, 0) gives the scale 2.
float computeIsoLineScale(bool v, const Vector2<float> t[3], const Vector3<float> p[3], const Vector3<float>& g) {
    const float o0 = across(v, t[0]), o1 = across(v, t[1]), o2 = across(v, t[2]);
    Vector3<float> e{0.f, 0.f, 0.f};
    if (std::fabs(o0 - o1) < 1e-5f) {
        e = p[1] - p[0];
    } else if (std::fabs(o2 - o1) < 1e-5f) {
        e = p[2] - p[1];
    } else if (std::fabs(o0 - o2) < 1e-5f) {
        e = p[0] - p[2];
    } else {
        // Two points of the line where the other coordinate takes its mean over the corners.
        const float m = (o0 + o1 + o2) / 3.f;
        Vector3<float> points[2];
        int n = 0;
        if (o0 == m)
            points[n++] = p[0];
        if (o1 == m)
            points[n++] = p[1];
        if (n < 2 && o2 == m)
            points[n++] = p[2];
        // Strict on both sides, so a corner lying exactly on the line, taken above, is not found
        // again through its edges. With other coordinates 0, 3, 6 the mean is 3: corner 1 is the
        // first point and the middle of edge 0 - 2 the second.
        const auto between = [m](float a, float b) { return (a < m && m < b) || (b < m && m < a); };
        if (n < 2 && between(o0, o1))
            points[n++] = (p[0] * std::fabs(m - o1) + p[1] * std::fabs(m - o0)) * (1.f / std::fabs(o0 - o1));
        if (n < 2 && between(o1, o2))
            points[n++] = (p[1] * std::fabs(m - o2) + p[2] * std::fabs(m - o1)) * (1.f / std::fabs(o1 - o2));
        if (n < 2 && between(o0, o2))
            points[n++] = (p[0] * std::fabs(m - o2) + p[2] * std::fabs(m - o0)) * (1.f / std::fabs(o0 - o2));
        if (n == 2)
            e = points[0] - points[1];
    }
    e.normalize();
    return std::fabs(Vector3<float>::dot(e, g));
}

UVUnwarper::UVUnwarper(const CoreGeometry& geometry, const Matrix<float>& sizeMatrix, std::size_t set, bool v) {
    Matrix<float> toScaledScope;
    Matrix<float>::multiply(toScaledScope, sizeMatrix, geometry.getGeometryToScopeTrafo());
    {
        const CoreGeometry scaled(geometry, toScaledScope);
        for (const auto& mesh : scaled.meshes)
            addMesh(*mesh, set, v);
    }
    // min stays above max here, which is what isEmpty tests.
    if (collector.ranges.empty())
        return;
    float s = 0.f;
    // The map runs by ascending start, so the extents ascend too. Pieces [0, 1] with average scale
    // 2 and [3, 4] with average scale 4 get the extents [0, 2] and [2, 6]; the gap between them
    // takes no length.
    for (auto& [start, range] : collector.ranges) {
        range.unwarpedStart = s;
        s = s + (range.scaleSum / static_cast<float>(range.count)) * (range.end - range.start);
        range.unwarpedEnd = s;
    }
    collector.min = 0.f;
    collector.max = s;
}

// Inverts the layout made by the constructor: with the extents [0, 2] and [2, 6] from the pieces
// [0, 1] and [3, 4], position 4 lies in the second and gives (4 - 2) / 4 + 3 = 3.5.
float UVUnwarper::toTextureCoordinate(float unwarped) const {
    if (isEmpty())
        return unwarped;
    const float h = std::clamp(unwarped, collector.min, collector.max);
    for (const auto& [start, k] : collector.ranges)
        if (k.unwarpedEnd >= h)
            return (h - k.unwarpedStart) / (k.scaleSum / static_cast<float>(k.count)) + k.start;
    // A clamped position is at most the last unwarped end and returns inside the loop; a NaN
    // compares false with every end and arrives here.
    return std::prev(collector.ranges.end())->second.end;
}

void UVUnwarper::addMesh(const Mesh& mesh, std::size_t set, bool v) {
    if (set >= mesh.uvSets.size() || mesh.uvSets[set].empty())
        return;
    Triangulator triangulator;
    const std::unique_ptr<Mesh> triangles = triangulator.createTriangulatedMesh(mesh);
    // The conditional yields a temporary, which the const reference keeps alive until the method
    // ends.
    const Mesh::UVSet& uvs = triangles->uvSets.size() > set ? triangles->uvSets[set] : Mesh::UVSet();
    for (const Mesh::Polygon& face : triangles->faces) {
        const Mesh::IndexList& uvIndices = face.uvIndices[set];
        if (face.vertexIndices.size() != 3 || uvIndices.size() != 3)
            continue;
        Vector2<float> t[3];
        Vector3<float> p[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            inside = inside && uvIndices[i] < uvs.size() && face.vertexIndices[i] < triangles->vertices.size();
            if (!inside)
                break;
            t[i] = uvs[uvIndices[i]];
            p[i] = triangles->vertices[face.vertexIndices[i]];
        }
        if (!inside)
            continue;
        const Vector3<float> g = computeUVGradient(v, t, p);
        // Also drops the zero gradient that computeUVGradient returns for a triangle without
        // texture area; the bound is on the square, so lengths below 1e-4 are skipped.
        if (g.lengthSquared() < TINY)
            continue;
        const float lo = std::min({along(v, t[0]), along(v, t[1]), along(v, t[2])});
        const float hi = std::max({along(v, t[0]), along(v, t[1]), along(v, t[2])});
        if (lo >= hi - TINY)
            continue;
        collector.addRange(lo, hi, computeIsoLineScale(v, t, p, g));
    }
}

} // namespace util
