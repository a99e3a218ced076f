// Texture-coordinate tests that decide whether faces may be joined or a corner dropped without
// changing how the texture lies on the surface.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"

#include <cmath>

namespace util {

namespace {

bool closeUVs(const Vector2<float>& p, const Vector2<float>& q) {
    const float dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy) < 0.001f;
}

} // namespace

bool Mesh::faceCornersMatch(std::uint32_t a, std::uint32_t b, std::size_t i, std::size_t j) const {
    if (!haveEqualOwnValues(getFaceMaterial(a), getFaceMaterial(b)))
        return false;
    const Polygon& fa = faces[a];
    const Polygon& fb = faces[b];
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        if (fa.uvIndices[s].empty())
            continue;
        if (fb.uvIndices[s].empty() || !closeUVs(uvSets[s][fa.uvIndices[s][i]], uvSets[s][fb.uvIndices[s][j]]))
            return false;
    }
    return true;
}

bool Mesh::cornerUVsInterpolated(const Polygon& polygon, std::size_t corner) const {
    const std::size_t n = polygon.vertexIndices.size();
    const std::size_t p = (corner + n - 1) % n, q = (corner + 1) % n;
    const Vector3<float>& pm = vertices[polygon.vertexIndices[corner]];
    const float e = (pm - vertices[polygon.vertexIndices[p]]).length();
    const float l = (vertices[polygon.vertexIndices[q]] - pm).length();
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        const IndexList& uv = polygon.uvIndices[s];
        if (uv.empty())
            continue;
        const Vector2<float>& up = uvSets[s][uv[p]];
        const Vector2<float>& uq = uvSets[s][uv[q]];
        // Coinciding neighbours leave nothing to interpolate between: the corner must match them.
        const float sum = e + l;
        const Vector2<float> expected = sum > 0.f ? Vector2<float>((e * uq.x + l * up.x) / sum, (e * uq.y + l * up.y) / sum)
                                                  : up;
        if (!closeUVs(uvSets[s][uv[corner]], expected))
            return false;
    }
    return true;
}

} // namespace util
