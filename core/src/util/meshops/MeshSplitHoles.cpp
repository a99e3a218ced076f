// One mesh per outer face: the face, its holes and exactly the vertices, normals and texture
// coordinates they use, with the face's material.
#include "util/mesh/Mesh.h"

#include <unordered_map>

namespace util {

namespace {

// Renumbers the indices of one attribute list into a new, compact list.
template <typename T> class Compactor {
public:
    explicit Compactor(const std::vector<T>& source) : source(source) {}
    std::uint32_t map(std::uint32_t index) {
        auto [it, added] = newIndex.try_emplace(index, static_cast<std::uint32_t>(values.size()));
        if (added)
            values.push_back(source[index]);
        return it->second;
    }
    std::vector<T> values;

private:
    const std::vector<T>& source;
    std::unordered_map<std::uint32_t, std::uint32_t> newIndex;
};

} // namespace

void Mesh::splitFacesWithHoles(std::vector<std::unique_ptr<Mesh>>& out) const {
    const HoleMap map(holes);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto face = static_cast<std::uint32_t>(f);
        if (faces[f].vertexIndices.empty() || map.findOuterFace(face) != HOLE_END)
            continue;
        IndexList members{face};
        if (const IndexList* faceHoles = map.find(face))
            for (std::uint32_t h : *faceHoles)
                if (h < faces.size() && h != face && !faces[h].vertexIndices.empty())
                    members.push_back(h);

        auto part = std::make_unique<Mesh>(name, getFaceMaterial(f));
        Compactor<Vector3<float>> positions(vertices), vertexNormals(normals);
        std::vector<Compactor<Vector2<float>>> uvs;
        for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
            uvs.emplace_back(uvSets[s]);
        for (std::uint32_t m : members) {
            Polygon p = faces[m];
            for (std::uint32_t& v : p.vertexIndices)
                v = positions.map(v);
            for (std::uint32_t& n : p.normalIndices)
                n = vertexNormals.map(n);
            for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
                for (std::uint32_t& uv : p.uvIndices.entries(s))
                    uv = uvs[s].map(uv);
            part->faces.push_back(std::move(p));
        }
        part->vertices = std::move(positions.values);
        part->normals = std::move(vertexNormals.values);
        for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
            part->uvSets[s] = std::move(uvs[s].values);
        if (members.size() > 1) {
            for (std::size_t i = 0; i < members.size(); ++i)
                part->holes.push_back(static_cast<std::uint32_t>(i));
            part->holes.push_back(HOLE_END);
        }
        out.push_back(std::move(part));
    }
}

} // namespace util
