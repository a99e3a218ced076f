// Corner insertion and the corner repairs that follow it: unique vertices per polygon and
// interpolated attributes for a corner placed on an edge.
#include "util/mesh/IndexLists.h"
#include "util/mesh/Mesh.h"

#include <unordered_map>

namespace util {

std::size_t Mesh::Polygon::insertCornerFrom(const Polygon& other, std::size_t otherCorner, std::size_t position) {
    const std::size_t n = vertexIndices.size();
    auto at = [position](IndexList& list) { return list.begin() + static_cast<std::ptrdiff_t>(position); };
    // Every list this polygon carries gets an entry, so that it keeps one per corner; where the
    // other polygon lacks the list, the neighbouring entry (the split edge's normal with edge
    // normals) is repeated for interpolateCornerAttributes to overwrite. A list this polygon does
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
        IndexList& list = uvIndices[s];
        if (n == 0 ? other.uvIndices[s].empty() : list.empty())
            continue;
        const std::uint32_t entry = other.uvIndices[s].empty() ? list[neighbour] : other.uvIndices[s][otherCorner];
        list.insert(at(list), entry);
    }
    if (position != 0 || n == 0)
        return position;
    // The new corner moves from the front to the end.
    rotateIndices(vertexIndices, n);
    rotateIndices(normalIndices, n);
    for (IndexList& uv : uvIndices)
        rotateIndices(uv, n);
    return n;
}

void Mesh::Polygon::makeVerticesUnique(VertexList& vertices) {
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

void Mesh::Polygon::interpolateCornerAttributes(const VertexList& vertices, UVSetList& uvSets, VertexList& normals,
                                                std::size_t k) {
    const std::size_t n = vertexIndices.size();
    if (n < 4)
        return;
    const bool cornerNormals = !normalIndices.empty() && edgeNormals == 0;
    bool anyUV = false;
    for (const IndexList& uv : uvIndices)
        anyUV = anyUV || !uv.empty();
    if (!anyUV && !cornerNormals)
        return;

    using V3d = Vector3<double>;
    auto pos = [&](std::size_t corner) {
        const Vector3<float>& p = vertices[vertexIndices[corner]];
        return V3d(p.x, p.y, p.z);
    };
    const std::size_t prev = (k + n - 1) % n, next = (k + 1) % n;
    const V3d p = pos(prev), q = pos(next), x = pos(k);
    // Weights of prev, next and the third corner.
    double wp = 1.0, wn = 0.0, wt = 0.0;
    std::size_t third = next;
    for (std::size_t j = (k + 2) % n; j != prev; j = (j + 1) % n) {
        const V3d e0 = q - p, e1 = pos(j) - p;
        const double d00 = V3d::dot(e0, e0), d01 = V3d::dot(e0, e1), d11 = V3d::dot(e1, e1);
        const double denominator = d00 * d11 - d01 * d01;
        if (V3d::cross(e0, e1).lengthSquared() <= 1e-25 || denominator == 0.0)
            continue;
        const V3d e2 = x - p;
        const double d20 = V3d::dot(e2, e0), d21 = V3d::dot(e2, e1);
        wn = (d11 * d20 - d01 * d21) / denominator;
        wt = (d00 * d21 - d01 * d20) / denominator;
        wp = 1.0 - wn - wt;
        third = j;
        break;
    }
    if (third == next) {
        // Every further corner lies on the line of the neighbours: interpolate along it.
        const V3d e0 = q - p;
        const double d00 = V3d::dot(e0, e0);
        wn = d00 > 0.0 ? V3d::dot(x - p, e0) / d00 : 0.0;
        wp = 1.0 - wn;
        wt = 0.0;
    }

    for (std::size_t s = 0; s < UV_SET_COUNT && s < uvSets.size(); ++s) {
        IndexList& list = uvIndices[s];
        if (list.empty())
            continue;
        const Vector2<float> a = uvSets[s][list[prev]], b = uvSets[s][list[next]], c = uvSets[s][list[third]];
        uvSets[s].push_back(
            {static_cast<float>(wp * a.x + wn * b.x + wt * c.x), static_cast<float>(wp * a.y + wn * b.y + wt * c.y)});
        list[k] = static_cast<std::uint32_t>(uvSets[s].size() - 1);
    }
    if (cornerNormals) {
        const Vector3<float> a = normals[normalIndices[prev]], b = normals[normalIndices[next]],
                             c = normals[normalIndices[third]];
        Vector3<float> blended(static_cast<float>(wp * a.x + wn * b.x + wt * c.x),
                               static_cast<float>(wp * a.y + wn * b.y + wt * c.y),
                               static_cast<float>(wp * a.z + wn * b.z + wt * c.z));
        blended.normalize();
        normals.push_back(blended);
        normalIndices[k] = static_cast<std::uint32_t>(normals.size() - 1);
    }
}

} // namespace util
