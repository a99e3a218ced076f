// Corner insertion and the corner repairs that follow it: unique vertices per polygon and
// interpolated attributes for a corner placed on an edge.
#include "util/mesh/IndexLists.h"
#include "util/mesh/Mesh.h"

#include <cmath>
#include <unordered_map>

namespace util {

std::size_t Mesh::Polygon::insertCornerFrom(const Polygon& other, std::size_t otherCorner, std::size_t position) {
    const std::size_t n = vertexIndices.size();
    auto at = [position](IndexList& list) { return list.begin() + static_cast<std::ptrdiff_t>(position); };
    // Every list this polygon carries gets an entry, so that it keeps one per corner; where the
    // other polygon lacks the list, the neighbouring entry (the split edge's normal with edge
    // normals) is repeated for reinterpolateCornerAttributes to overwrite. A list this polygon does
    // not carry stays empty.
    const std::size_t neighbour = (position + n - 1) % (n == 0 ? 1 : n);
    if (n == 0 ? !other.normalIndices.empty() : !normalIndices.empty()) {
        const bool own = n != 0 && (edgeNormals || other.normalIndices.empty());
        const std::uint32_t entry = own ? normalIndices[neighbour] : other.normalIndices[otherCorner];
        normalIndices.insert(at(normalIndices), entry);
    }
    if (!other.normalIndices.empty())
        edgeNormals = other.edgeNormals;
    vertexIndices.insert(at(vertexIndices), other.vertexIndices[otherCorner]);
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        if (n == 0 ? other.uvIndices[s].empty() : uvIndices[s].empty())
            continue;
        IndexList& list = uvIndices.edit(s);
        const std::uint32_t entry = other.uvIndices[s].empty() ? list[neighbour] : other.uvIndices[s][otherCorner];
        list.insert(at(list), entry);
    }
    if (position != 0 || n == 0)
        return position;
    // The new corner moves from the front to the end.
    rotateIndices(vertexIndices, n);
    rotateIndices(normalIndices, n);
    for (IndexList& uv : uvIndices.held())
        rotateIndices(uv, n);
    return n;
}

void Mesh::Polygon::duplicateRepeatedVertices(VertexList& vertices) {
    std::unordered_map<std::uint32_t, std::size_t> lastUse;
    for (std::size_t i = 0; i < vertexIndices.size(); ++i)
        lastUse[vertexIndices[i]] = i;
    for (std::size_t i = 0; i < vertexIndices.size(); ++i) {
        const std::uint32_t v = vertexIndices[i];
        if (lastUse[v] == i)
            continue;
        const Vector3<float> copy = vertices[v];
        vertices.push_back(copy);
        vertexIndices[i] = static_cast<std::uint32_t>(vertices.size() - 1);
    }
}

float triangleNormalDot(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                        const Vector3<float>& d) {
    return Vector3<float>::dot(Vector3<float>::cross(b - a, c - a), d);
}

void Mesh::Polygon::reinterpolateCornerAttributes(const VertexList& vertices, UVSetList& uvSets, VertexList& normals,
                                                  std::size_t m) {
    const std::size_t n = vertexIndices.size();
    if (n < 3)
        return;
    const std::size_t p = (m + n - 1) % n, q = (m + 1) % n;
    auto at = [&](std::size_t corner) -> const Vector3<float>& { return vertices[vertexIndices[corner]]; };
    // Weights of p, q and a third corner r in the face plane; a triangle takes the midpoint.
    float wp = 0.5f, wq = 0.5f, wr = 0.f;
    std::size_t r = q;
    if (n >= 4) {
        wp = 1.f;
        wq = 0.f;
        for (std::size_t k = 2; k + 1 < n; ++k) {
            const std::size_t candidate = (m + k) % n;
            const float h = triangleNormalDot(at(p), at(q), at(candidate), normal);
            if (std::fabs(h) < 1e-25f)
                continue;
            wp = triangleNormalDot(at(m), at(q), at(candidate), normal) / h;
            wq = triangleNormalDot(at(m), at(candidate), at(p), normal) / h;
            wr = triangleNormalDot(at(m), at(p), at(q), normal) / h;
            r = candidate;
            break;
        }
    }
    for (std::size_t s = 0; s < UV_SET_COUNT && s < uvSets.size(); ++s) {
        if (uvIndices[s].empty())
            continue;
        IndexList& list = uvIndices.edit(s);
        const Vector2<float> a = uvSets[s][list[p]], b = uvSets[s][list[q]], c = uvSets[s][list[r]];
        const Vector2<float> uv{wp * a.x + wq * b.x + wr * c.x, wp * a.y + wq * b.y + wr * c.y};
        const Vector2<float> current = uvSets[s][list[m]];
        const float dx = uv.x - current.x, dy = uv.y - current.y;
        if (dx * dx + dy * dy >= 1.0000001e-6f) {
            uvSets[s].push_back(uv);
            list[m] = static_cast<std::uint32_t>(uvSets[s].size() - 1);
        }
    }
    if (!normalIndices.empty() && edgeNormals == 0) {
        Vector3<float> blended = normals[normalIndices[p]] * wp + normals[normalIndices[q]] * wq +
                                 normals[normalIndices[r]] * wr;
        blended.normalize();
        if ((blended - normals[normalIndices[m]]).lengthSquared() > 6.3999994e-7f) {
            normals.push_back(blended);
            normalIndices[m] = static_cast<std::uint32_t>(normals.size() - 1);
        }
    }
}

} // namespace util
