// The closed prism one face sweeps along a direction, the slab that inner rectangles, setbacks and
// volume cuts put around a face.
#include "util/mesh/Mesh.h"

namespace util {

std::unique_ptr<Mesh> Mesh::extrudeFaceToVolume(const Mesh& mesh, std::size_t face, const Vector3<float>& d, float a,
                                                float b) {
    const IndexList& c = mesh.faces[face].vertexIndices;
    const auto n = static_cast<std::uint32_t>(c.size());
    VertexList vertices;
    vertices.reserve(2 * n);
    for (float offset : {a, b})
        for (std::uint32_t v : c)
            vertices.push_back(mesh.vertices[v] + d * offset);
    PolygonList faces(2);
    for (std::uint32_t i = 0; i < n; ++i) {
        faces[0].vertexIndices.push_back(i);
        faces[1].vertexIndices.push_back(n + i);
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t next = (k + 1) % n;
        faces.emplace_back(IndexList{n + k, n + next, next, k});
    }
    auto out = std::make_unique<Mesh>("cut volume", vertices, faces);
    out->updateFaceNormals();
    return out;
}

std::uint64_t Mesh::getCornerCount() const {
    std::uint64_t count = 0;
    for (const Polygon& f : faces)
        count += f.vertexIndices.size();
    return count;
}

} // namespace util
