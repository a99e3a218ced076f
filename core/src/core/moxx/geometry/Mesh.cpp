/*
 * Answers queries about an immutable mesh by indexing into the flat arrays of its payload, which
 * it owns and deletes. In coords, list 0 holds vertices, 1 normals, and each UV set k adds UVs at
 * 2 + 2k and texture regions at 3 + 2k. In indices, 0 is vertices, 1 holes, 2 materials, 3
 * normals, then 4 + 2k and 5 + 2k per UV set. In counts and offsets, 0 is vertices, 1 holes, 2
 * normals and 3 + k UVs. UV set numbers are checked, face numbers are not.
 */
#include "moxx/Mesh.h"

#include "core/moxx/geometry/MeshPayload.h"

#include <stdexcept>

namespace moxx {

namespace {

void checkUVSet(const Mesh::Payload& p, std::size_t uvSet) {
    if (uvSet >= p.getUVSetCount())
        throw std::range_error("illegal uvset");
}

} // namespace

// Takes ownership of the payload; the destructor deletes it.
Mesh::Mesh(Payload* payload) : payload(payload) {}

Mesh::~Mesh() {
    delete payload;
}

const std::wstring& Mesh::getName() const {
    return payload->name;
}

const BoundingBox& Mesh::getBoundingBox() const {
    return payload->boundingBox;
}

const std::vector<double>& Mesh::getVertexCoords() const {
    return payload->coords[0];
}

const std::vector<double>& Mesh::getVertexNormalsCoords() const {
    return payload->coords[1];
}

std::size_t Mesh::getUVSetsCount() const {
    return payload->getUVSetCount();
}

const std::vector<double>& Mesh::getUVCoords(std::size_t uvSet) const {
    checkUVSet(*payload, uvSet);
    return payload->coords[2 + 2 * uvSet];
}

const std::vector<double>& Mesh::getTextureRegions(std::size_t uvSet) const {
    checkUVSet(*payload, uvSet);
    return payload->coords[3 + 2 * uvSet];
}

const std::vector<std::shared_ptr<Material>>& Mesh::getMaterials() const {
    return payload->materials;
}

std::size_t Mesh::getFaceCount() const {
    return payload->counts[0].size();
}

const std::vector<std::uint32_t>& Mesh::getFaceVertexCounts() const {
    return payload->counts[0];
}

std::uint32_t Mesh::getFaceVertexCount(std::size_t face) const {
    return payload->counts[0][face];
}

const std::uint32_t* Mesh::getFaceVertexIndices(std::size_t face) const {
    // With face vertex counts {4, 3} the offsets are {0, 4}, so face 1 starts at entry 4. The
    // pointer carries no length; that comes from getFaceVertexCount.
    return payload->indices[0].data() + payload->offsets[0][face];
}

std::size_t Mesh::getHolesCount() const {
    // The total over all faces, not the number of faces that have holes.
    return payload->indices[1].size();
}

const std::vector<std::uint32_t>& Mesh::getFaceHolesCounts() const {
    return payload->counts[1];
}

std::uint32_t Mesh::getFaceHolesCount(std::size_t face) const {
    return payload->counts[1][face];
}

const std::uint32_t* Mesh::getFaceHolesIndices(std::size_t face) const {
    const std::vector<std::uint32_t>& holes = payload->indices[1];
    const std::uint32_t offset = payload->offsets[1][face];
    // Trailing faces without holes have an offset equal to the list size and get null. A face
    // without holes ahead of one with holes gets a non-null pointer to the later face's entries,
    // so the count must be read as well.
    if (holes.empty() || offset >= holes.size())
        return nullptr;
    return holes.data() + offset;
}

const std::vector<std::uint32_t>& Mesh::getFaceMaterialIndices() const {
    // One entry per face, which is why this list needs no counts or offsets.
    return payload->indices[2];
}

std::uint32_t Mesh::getFaceMaterialIndex(std::size_t face) const {
    return payload->indices[2][face];
}

const std::vector<std::uint32_t>& Mesh::getFaceVertexNormalCounts() const {
    return payload->counts[2];
}

std::uint32_t Mesh::getFaceVertexNormalCount(std::size_t face) const {
    return payload->counts[2][face];
}

const std::uint32_t* Mesh::getFaceVertexNormalIndices(std::size_t face) const {
    const std::vector<std::uint32_t>& normals = payload->indices[3];
    // Null only when the whole mesh has no normal indices; a single face without them gets a
    // pointer and a count of 0.
    if (normals.empty())
        return nullptr;
    return normals.data() + payload->offsets[2][face];
}

const std::vector<std::uint32_t>& Mesh::getFaceUVCounts(std::size_t uvSet) const {
    checkUVSet(*payload, uvSet);
    return payload->counts[3 + uvSet];
}

std::uint32_t Mesh::getFaceUVCount(std::size_t face, std::size_t uvSet) const {
    // The UV set is checked by the called method, the face is not.
    return getFaceUVCounts(uvSet)[face];
}

const std::uint32_t* Mesh::getFaceUVIndices(std::size_t face, std::size_t uvSet) const {
    checkUVSet(*payload, uvSet);
    const std::vector<std::uint32_t>& uvs = payload->indices[4 + 2 * uvSet];
    if (uvs.empty())
        return nullptr;
    return uvs.data() + payload->offsets[3 + uvSet][face];
}

const std::vector<std::uint32_t>& Mesh::getFaceTextureRegionIndices(std::size_t uvSet) const {
    checkUVSet(*payload, uvSet);
    // Like the material indices, this list is indexed by face directly.
    return payload->indices[5 + 2 * uvSet];
}

std::uint32_t Mesh::getFaceTextureRegionIndex(std::size_t face, std::size_t uvSet) const {
    return getFaceTextureRegionIndices(uvSet)[face];
}

std::int32_t Mesh::getFaceEncirclingFace(std::size_t face) const {
    // A builder-made mesh stores -1 here for a face that is no other face's hole.
    return payload->encirclingFaces[face];
}

std::size_t Mesh::getUsedMem() const {
    // Counts reserved capacity rather than used size. The materials themselves are shared and left
    // out, only the pointers to them are counted.
    std::size_t bytes = sizeof(Mesh);
    if (payload == nullptr)
        return bytes;
    const Payload& p = *payload;
    bytes += sizeof(Payload) + p.name.capacity() * sizeof(wchar_t);
    // Adds the outer vector's slots and then the storage behind each inner vector.
    auto outer = [](const auto& lists) {
        using Inner = typename std::decay_t<decltype(lists)>::value_type;
        std::size_t sum = lists.capacity() * sizeof(Inner);
        for (const Inner& list : lists)
            sum += list.capacity() * sizeof(typename Inner::value_type);
        return sum;
    };
    bytes += outer(p.coords) + outer(p.indices) + outer(p.counts) + outer(p.offsets);
    bytes += p.encirclingFaces.capacity() * sizeof(std::int32_t);
    bytes += p.materials.capacity() * sizeof(std::shared_ptr<Material>);
    return bytes;
}

} // namespace moxx
