// Packing a mesh's polygons into one index list and back.
#include "core/moxx/encodeprep/PackedMesh.h"

#include <algorithm>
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

// The lists that may hold entries: without the block of texture sets 1.. those are empty.
std::size_t listsHeld(const util::Mesh::Polygon& polygon) {
    return 2 + polygon.uvIndices.heldCount();
}

// List l of listsOf.
const util::Mesh::IndexList& listOf(const util::Mesh::Polygon& polygon, std::size_t l) {
    return l == 0 ? polygon.vertexIndices : l == 1 ? polygon.normalIndices : polygon.uvIndices[l - 2];
}

// List l of a polygon to hold `length` entries; null for an empty texture list without storage,
// which reads as empty already.
util::Mesh::IndexList* listToFill(util::Mesh::Polygon& polygon, std::size_t l, std::size_t length) {
    if (l == 0)
        return &polygon.vertexIndices;
    if (l == 1)
        return &polygon.normalIndices;
    if (length == 0 && l - 2 >= polygon.uvIndices.heldCount())
        return nullptr;
    return &polygon.uvIndices.edit(l - 2);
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
        const std::size_t held = listsHeld(polygon);
        for (std::size_t l = 0; l < held; ++l) {
            const std::size_t length = listOf(polygon, l).size();
            total += length;
            if (length == head.corners && head.corners != 0)
                head.lists |= static_cast<std::uint16_t>(1u << l);
            else if (length != 0)
                head.lists |= IRREGULAR;
        }
        if ((head.lists & IRREGULAR) != 0) {
            head.lists = IRREGULAR;
            total += LIST_COUNT;
        }
    }
    indices.reserve(total);
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        const util::Mesh::Polygon& polygon = polygons[p];
        if (heads[p].lists == IRREGULAR) {
            const auto lists = listsOf(polygon);
            for (const util::Mesh::IndexList* list : lists)
                indices.push_back(static_cast<std::uint32_t>(list->size()));
            for (const util::Mesh::IndexList* list : lists)
                indices.insert(indices.end(), list->begin(), list->end());
            continue;
        }
        // A regular face's lists are full or empty as its bits say.
        for (std::uint32_t bits = heads[p].lists; bits != 0; bits &= bits - 1) {
            const auto l = static_cast<std::size_t>(__builtin_ctz(bits));
            const util::Mesh::IndexList& list = listOf(polygon, l);
            indices.insert(indices.end(), list.begin(), list.end());
        }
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
        if (head.lists == IRREGULAR) {
            std::array<std::size_t, LIST_COUNT> lengths{};
            for (std::size_t l = 0; l < LIST_COUNT; ++l)
                lengths[l] = *at++;
            for (std::size_t l = 0; l < LIST_COUNT; ++l) {
                if (util::Mesh::IndexList* list = listToFill(polygon, l, lengths[l]))
                    list->assign(at, at + lengths[l]);
                at += lengths[l];
            }
            continue;
        }
        for (std::size_t l = 0; l < LIST_COUNT; ++l) {
            if ((head.lists & (1u << l)) == 0) {
                if (util::Mesh::IndexList* list = listToFill(polygon, l, 0))
                    list->clear();
                continue;
            }
            listToFill(polygon, l, head.corners)->assign(at, at + head.corners);
            at += head.corners;
        }
    }
}

PackedMesh::PackedMesh(const util::Mesh& mesh) : name(mesh.name), material(mesh.material) {
    assignExact(vertices, mesh.vertices);
    assignExact(normals, mesh.normals);
    uvSetCount = mesh.uvSets.size();
    std::size_t stored = uvSetCount;
    while (stored > 0 && mesh.uvSets[stored - 1].empty())
        --stored;
    uvSets.reserve(stored);
    for (std::size_t s = 0; s < stored; ++s) {
        if (!mesh.uvSets[s].empty() && s < util::Mesh::UV_SET_COUNT)
            ownSets |= static_cast<std::uint16_t>(1u << s);
        uvSets.push_back(mesh.uvSets[s]);
    }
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
    target.uvSets.resize(uvSetCount);
    for (std::size_t s = 0; s < uvSets.size(); ++s)
        target.uvSets[s].assign(uvSets[s].begin(), uvSets[s].end());
    for (std::size_t s = uvSets.size(); s < uvSetCount; ++s)
        target.uvSets[s].clear();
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

bool PackedMesh::appendTransformedTo(util::Mesh& target, const util::Matrix<float>& m, bool faceNormals) const {
    constexpr std::size_t SETS = util::Mesh::UV_SET_COUNT;
    if (rare || target.uvSets.size() < SETS)
        return false;
    const std::size_t F = target.faces.size();
    const auto V = static_cast<std::uint32_t>(target.vertices.size());
    const auto N = static_cast<std::uint32_t>(target.normals.size());
    // The general append's normal cases: only those that leave the existing faces alone.
    if (normals.empty() ? F > 0 && N > 0 : F > 0 && N == 0)
        return false;
    const std::uint32_t normalShift = normals.empty() ? 0 : N;
    std::array<bool, SETS> setInUse{};
    std::array<std::uint32_t, SETS> uvShift{};
    // The lists a regular face touches: its own, and the used sets it has no coordinates in.
    std::uint32_t usedSets = 0;
    for (std::size_t k = 0; k < SETS; ++k) {
        util::Mesh::UVSet& set = target.uvSets[k];
        if (set.empty() && (ownSets & (1u << k)) != 0) {
            // A set only the appended mesh has: the existing faces share one coordinate (0, 0).
            set.emplace_back(0.f, 0.f);
            for (std::size_t f = 0; f < F; ++f)
                target.faces[f].uvIndices.edit(k).assign(target.faces[f].vertexIndices.size(), 0u);
        }
        setInUse[k] = !set.empty();
        uvShift[k] = static_cast<std::uint32_t>(set.size());
        if (setInUse[k])
            usedSets |= 1u << (2 + k);
    }

    // Grown by doubling, as a resize would, and written once: no zero fill first.
    if (target.vertices.capacity() < V + vertices.size())
        target.vertices.reserve(std::max<std::size_t>(V + vertices.size(), 2 * target.vertices.capacity()));
    for (const util::Vector3<float>& vertex : vertices)
        target.vertices.push_back(m.transformPoint(vertex));
    if (!normals.empty()) {
        const util::Matrix<float> c = m.cofactorMatrix();
        target.normals.resize(N + normals.size());
        for (std::size_t i = 0; i < normals.size(); ++i) {
            util::Vector3<float> n = c.transformDirection(normals[i]);
            n.normalize();
            target.normals[N + i] = n;
        }
    }
    for (std::uint32_t own = ownSets; own != 0; own &= own - 1) {
        const auto k = static_cast<std::size_t>(__builtin_ctz(own));
        target.uvSets[k].insert(target.uvSets[k].end(), uvSets[k].begin(), uvSets[k].end());
    }

    const std::size_t count = faces.heads.size();
    if (target.faces.capacity() < F + count)
        target.faces.reserve(std::max(F + count, 2 * target.faces.capacity()));
    const std::array<std::uint32_t, 2> shifts{V, normalShift};
    const std::uint32_t* at = faces.indices.data();
    for (const Polygons::Head& head : faces.heads) {
        util::Mesh::Polygon& polygon = target.faces.emplace_back();
        polygon.normal = head.normal;
        polygon.edgeNormals = head.edgeNormals;
        std::array<std::uint32_t, LIST_COUNT> irregular;
        const std::uint32_t* lengthOf = nullptr;
        // A fresh polygon's lists are empty and it holds no texture sets: a list that stays empty
        // and needs no (0, 0) is passed over.
        std::uint32_t touched = (1u << LIST_COUNT) - 1;
        if (head.lists == Polygons::IRREGULAR) {
            std::copy(at, at + LIST_COUNT, irregular.begin());
            at += LIST_COUNT;
            lengthOf = irregular.data();
        } else {
            touched = (head.lists | usedSets) & ((1u << LIST_COUNT) - 1);
        }
        for (; touched != 0; touched &= touched - 1) {
            const auto l = static_cast<std::size_t>(__builtin_ctz(touched));
            const std::size_t length =
                lengthOf != nullptr ? lengthOf[l] : (head.lists & (1u << l)) != 0 ? head.corners : 0;
            if (l >= 2 && length == 0 && setInUse[l - 2]) {
                // A face without coordinates in a used set gets one (0, 0) of its own.
                util::Mesh::UVSet& set = target.uvSets[l - 2];
                set.emplace_back(0.f, 0.f);
                polygon.uvIndices.edit(l - 2).assign(polygon.vertexIndices.size(),
                                                     static_cast<std::uint32_t>(set.size() - 1));
                continue;
            }
            util::Mesh::IndexList* list = listToFill(polygon, l, length);
            if (list == nullptr)
                continue;
            const std::uint32_t shift = l < 2 ? shifts[l] : uvShift[l - 2];
            // Copied, then shifted in place: no zero fill first.
            list->assign(at, at + length);
            if (shift != 0)
                for (std::uint32_t& index : *list)
                    index += shift;
            at += length;
        }
        if (faceNormals)
            util::Mesh::computeFaceNormal(target.vertices, &polygon, polygon.normal);
    }
    target.invalidateCaches();
    return true;
}

void PackedMesh::release() {
    // Swapped out: assigning {} to a list keeps its storage.
    util::Mesh::VertexList().swap(vertices);
    util::Mesh::VertexList().swap(normals);
    util::Mesh::UVSetList().swap(uvSets);
    uvSetCount = 0;
    ownSets = 0;
    faces = Polygons();
    rare.reset();
}

util::AABB<float> PackedMesh::getTransformedBoundingBox(const util::Matrix<float>& m) const {
    util::AABB<float> box;
    for (const util::Vector3<float>& v : vertices)
        box.add(m.transformPoint(v));
    return box;
}
