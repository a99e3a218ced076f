// Packing a mesh's polygons into one index list and back.
#include "core/moxx/encodeprep/PackedMesh.h"

#include <array>

namespace {

constexpr std::size_t LIST_COUNT = 2 + util::Mesh::UV_SET_COUNT;

std::array<const util::Mesh::IndexList*, LIST_COUNT> listsOf(const util::Mesh::Polygon& polygon) {
    std::array<const util::Mesh::IndexList*, LIST_COUNT> lists{};
    lists[0] = &polygon.vertexIndices;
    lists[1] = &polygon.normalIndices;
    for (std::size_t k = 0; k < util::Mesh::UV_SET_COUNT; ++k)
        lists[2 + k] = &polygon.uvIndices[k];
    return lists;
}

std::array<util::Mesh::IndexList*, LIST_COUNT> listsOf(util::Mesh::Polygon& polygon) {
    std::array<util::Mesh::IndexList*, LIST_COUNT> lists{};
    lists[0] = &polygon.vertexIndices;
    lists[1] = &polygon.normalIndices;
    for (std::size_t k = 0; k < util::Mesh::UV_SET_COUNT; ++k)
        lists[2 + k] = &polygon.uvIndices[k];
    return lists;
}

template <typename T> void assignExact(std::vector<T>& target, const std::vector<T>& source) {
    target = source;
    target.shrink_to_fit();
}

} // namespace

void PackedMesh::Polygons::pack(const util::Mesh::PolygonList& polygons) {
    heads.reserve(polygons.size());
    std::size_t total = 0;
    for (const util::Mesh::Polygon& polygon : polygons) {
        Head& head = heads.emplace_back();
        head.normal = polygon.normal;
        head.edgeNormals = polygon.edgeNormals;
        head.corners = static_cast<std::uint32_t>(polygon.vertexIndices.size());
        const auto lists = listsOf(polygon);
        for (std::size_t l = 0; l < LIST_COUNT; ++l) {
            total += lists[l]->size();
            if (lists[l]->size() == head.corners && head.corners != 0)
                head.lists |= static_cast<std::uint16_t>(1u << l);
            else if (!lists[l]->empty())
                head.lists |= IRREGULAR;
        }
        if ((head.lists & IRREGULAR) != 0) {
            head.lists = IRREGULAR;
            total += LIST_COUNT;
        }
    }
    indices.reserve(total);
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        const auto lists = listsOf(polygons[p]);
        if (heads[p].lists == IRREGULAR)
            for (const util::Mesh::IndexList* list : lists)
                indices.push_back(static_cast<std::uint32_t>(list->size()));
        for (const util::Mesh::IndexList* list : lists)
            indices.insert(indices.end(), list->begin(), list->end());
    }
}

void PackedMesh::Polygons::unpackInto(util::Mesh::PolygonList& polygons) const {
    polygons.resize(heads.size());
    const std::uint32_t* at = indices.data();
    for (std::size_t p = 0; p < heads.size(); ++p) {
        const Head& head = heads[p];
        util::Mesh::Polygon& polygon = polygons[p];
        polygon.normal = head.normal;
        polygon.edgeNormals = head.edgeNormals;
        const auto lists = listsOf(polygon);
        if (head.lists == IRREGULAR) {
            std::array<std::size_t, LIST_COUNT> lengths{};
            for (std::size_t l = 0; l < LIST_COUNT; ++l)
                lengths[l] = *at++;
            for (std::size_t l = 0; l < LIST_COUNT; ++l) {
                lists[l]->assign(at, at + lengths[l]);
                at += lengths[l];
            }
            continue;
        }
        for (std::size_t l = 0; l < LIST_COUNT; ++l) {
            if ((head.lists & (1u << l)) == 0) {
                lists[l]->clear();
                continue;
            }
            lists[l]->assign(at, at + head.corners);
            at += head.corners;
        }
    }
}

PackedMesh::PackedMesh(const util::Mesh& mesh) : name(mesh.name), material(mesh.material) {
    assignExact(vertices, mesh.vertices);
    assignExact(normals, mesh.normals);
    uvSets.reserve(mesh.uvSets.size());
    for (const util::Mesh::UVSet& set : mesh.uvSets)
        uvSets.push_back(set);
    faces.pack(mesh.faces);
    if (!mesh.edges.empty() || !mesh.points.empty() || !mesh.faceRangeMaterials.empty() ||
        !mesh.faceRangeStarts.empty() || !mesh.holes.empty()) {
        rare = std::make_unique<Rare>();
        rare->edges.pack(mesh.edges);
        rare->points.pack(mesh.points);
        rare->faceRangeMaterials = mesh.faceRangeMaterials;
        rare->faceRangeStarts = mesh.faceRangeStarts;
        rare->holes = mesh.holes;
    }
}

void PackedMesh::unpackInto(util::Mesh& target) const {
    target.name = name;
    target.material = material;
    target.vertices.assign(vertices.begin(), vertices.end());
    target.normals.assign(normals.begin(), normals.end());
    target.uvSets.resize(uvSets.size());
    for (std::size_t s = 0; s < uvSets.size(); ++s)
        target.uvSets[s].assign(uvSets[s].begin(), uvSets[s].end());
    faces.unpackInto(target.faces);
    if (rare) {
        rare->edges.unpackInto(target.edges);
        rare->points.unpackInto(target.points);
        target.faceRangeMaterials = rare->faceRangeMaterials;
        target.faceRangeStarts = rare->faceRangeStarts;
        target.holes = rare->holes;
    } else {
        target.edges.clear();
        target.points.clear();
        target.faceRangeMaterials.clear();
        target.faceRangeStarts.clear();
        target.holes.clear();
    }
    target.invalidateCaches();
}

std::unique_ptr<util::Mesh> PackedMesh::unpack() const {
    auto mesh = std::make_unique<util::Mesh>();
    unpackInto(*mesh);
    return mesh;
}

void PackedMesh::release() {
    // Swapped out: assigning {} to a list keeps its storage.
    util::Mesh::VertexList().swap(vertices);
    util::Mesh::VertexList().swap(normals);
    util::Mesh::UVSetList().swap(uvSets);
    faces = Polygons();
    rare.reset();
}

util::AABB<float> PackedMesh::getTransformedBoundingBox(const util::Matrix<float>& m) const {
    util::AABB<float> box;
    for (const util::Vector3<float>& v : vertices)
        box.add(m.transformPoint(v));
    return box;
}
