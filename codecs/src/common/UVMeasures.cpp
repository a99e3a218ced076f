/*
 * Measures how a mesh's first UV set lies on its surface: the box the coordinates cover, and how
 * many object units one UV unit spans along u and v. estimateUVScale ranks the triangles by UV
 * area and averages triangleUVScale over the largest third. A scale of 0 means that no usable
 * value was found for that direction.
 */
#include "common/UVMeasures.h"

#include "moxx/Mesh.h"
#include "util/math/Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace common {

namespace {

using V3 = util::Vector3<double>;

V3 point(const std::vector<double>& coords, std::uint32_t i) {
    return {coords[3 * std::size_t{i}], coords[3 * std::size_t{i} + 1], coords[3 * std::size_t{i} + 2]};
}

double length(const V3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double twiceUVArea(const std::vector<double>& uvs, const std::uint32_t* idx) {
    const double u0 = uvs[2 * std::size_t{idx[0]}], v0 = uvs[2 * std::size_t{idx[0]} + 1];
    const double u1 = uvs[2 * std::size_t{idx[1]}], v1 = uvs[2 * std::size_t{idx[1]} + 1];
    const double u2 = uvs[2 * std::size_t{idx[2]}], v2 = uvs[2 * std::size_t{idx[2]} + 1];
    // The absolute cross product of two UV edges; (0,0), (1,0), (0,1) gives 1. The factor 2 does
    // not matter, since the value only serves for sorting.
    return std::fabs((v1 - v0) * (u2 - u0) - (v2 - v0) * (u1 - u0));
}

} // namespace

TextureAtlas::UVBox uvBoundingBox(const moxx::Mesh& mesh) {
    if (mesh.getUVSetsCount() == 0 || mesh.getUVCoords(0).size() < 2)
        return {{0, 0, 0}, {1, 1, 0}};
    const std::vector<double>& uvs = mesh.getUVCoords(0);
    double uLo = std::numeric_limits<double>::infinity(), vLo = uLo;
    double uHi = -uLo, vHi = -uLo;
    for (std::size_t i = 0; i + 1 < uvs.size(); i += 2) {
        uLo = std::min(uLo, uvs[i]);
        uHi = std::max(uHi, uvs[i]);
        vLo = std::min(vLo, uvs[i + 1]);
        vHi = std::max(vHi, uvs[i + 1]);
    }
    // Whole tiles are removed by the minimum alone, so the box starts in [0, 1) but may end above
    // 1: u from 2.25 to 3.5 becomes 0.25 to 1.5, and -0.25 to 0.5 becomes 0.75 to 1.5.
    const double du = std::floor(uLo);
    const double dv = std::floor(vLo);
    return {{uLo - du, vLo - dv, 0}, {uHi - du, vHi - dv, 0}};
}

std::array<double, 2> triangleUVScale(const std::vector<double>& coords, const std::vector<double>& uvs,
                                      const std::array<std::uint32_t, 3>& vertices,
                                      const std::array<std::uint32_t, 3>& uvIndices) {
    const V3 p0 = point(coords, vertices[0]), p1 = point(coords, vertices[1]), p2 = point(coords, vertices[2]);
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = uvs[2 * std::size_t{uvIndices[k]}];
        v[k] = uvs[2 * std::size_t{uvIndices[k]} + 1];
    }
    const double d = (v[1] - v[0]) * (u[2] - u[0]) - (v[2] - v[0]) * (u[1] - u[0]);
    const V3 e1 = p1 - p0;
    const V3 e2 = p2 - p0;
    // With enough UV area, the two edge equations are solved for the object-space vectors of one
    // step in u and in v. Edges of 2 along x and 3 along y with UVs (0,0), (1,0), (0,1) give d =
    // -1 and the scale {2, 3}.
    if (std::fabs(d) > 1e-4) {
        const V3 tu = (e1 * (v[2] - v[0]) - e2 * (v[1] - v[0])) * (1.0 / -d);
        const V3 tv = (e1 * (u[2] - u[0]) - e2 * (u[1] - u[0])) * (1.0 / d);
        return {length(tu), length(tv)};
    }
    const V3 n = V3::cross(e1, e2);
    if (!(length(n) > 0))
        return {0, 0};
    // For nearly collapsed UVs, u and v are handled separately as linear functions over the
    // triangle. The first three rows demand that gradient times point plus offset equals the
    // coordinate; the last keeps the gradient in the triangle's plane.
    util::Matrix<double> m;
    const V3 rows[4] = {p0, p1, p2, n};
    for (int r = 0; r < 4; ++r) {
        m(r, 0) = rows[r].x;
        m(r, 1) = rows[r].y;
        m(r, 2) = rows[r].z;
        m(r, 3) = r < 3 ? 1.0 : 0.0;
    }
    // The determinant's magnitude is the squared length of n, so a triangle whose doubled area is
    // 0.01 or less gives 0 here. The negated test also stops NaN before the inversion.
    if (!(std::fabs(m.determinant()) > 1e-4))
        return {0, 0};
    util::Matrix<double> inverse;
    m.invert(inverse);
    auto gradientScale = [&](const double* t) {
        double g[3];
        // The fourth right-hand value is 0, so its column is left out, and the offset in the
        // fourth row is not needed.
        for (int r = 0; r < 3; ++r)
            g[r] = inverse(r, 0) * t[0] + inverse(r, 1) * t[1] + inverse(r, 2) * t[2];
        const double size = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        // The gradient is UV change per object unit, so its reciprocal is the scale: 0.25 gives 4.
        // A coordinate that is constant over the triangle has no gradient and gives 0.
        return size > 1e-4 ? 1.0 / size : 0.0;
    };
    return {gradientScale(u), gradientScale(v)};
}

std::array<double, 2> estimateUVScale(const moxx::Mesh& mesh) {
    if (mesh.getUVSetsCount() == 0)
        return {0, 0};
    const std::vector<double>& uvs = mesh.getUVCoords(0);
    std::vector<std::pair<double, std::size_t>> faces;
    const std::size_t faceCount = mesh.getFaceVertexCounts().size();
    for (std::size_t f = 0; f < faceCount; ++f)
        if (mesh.getFaceUVCount(f, 0) == 3 && mesh.getFaceVertexCount(f) >= 3)
            faces.emplace_back(twiceUVArea(uvs, mesh.getFaceUVIndices(f, 0)), f);
    std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // A third, rounded up: 7 faces keep 3, 1 keeps 1 and none keeps 0.
    const std::size_t kept = (faces.size() + 2) / 3;
    double su = 0, sv = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        const std::size_t f = faces[i].second;
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        const std::uint32_t* ui = mesh.getFaceUVIndices(f, 0);
        const auto s = triangleUVScale(mesh.getVertexCoords(), uvs, {vi[0], vi[1], vi[2]}, {ui[0], ui[1], ui[2]});
        su += s[0];
        sv += s[1];
    }
    // The divisor stays 1 when no face qualified, which gives {0, 0} instead of NaN. Triangles
    // that answered 0 still count: 4 and 0 average to 2.
    const double k = kept > 1 ? static_cast<double>(kept) : 1.0;
    return {su / k, sv / k};
}

} // namespace common
