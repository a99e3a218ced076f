#pragma once

#include "mox/API.h"
#include "moxx/BoundingBox.h"
#include "moxx/Content.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

class Material;

// The read-only mesh of the extension API, in double precision, with its faces laid out as flat
// index arrays plus per-face counts and offsets so that encoders can copy whole arrays. Made
// only by moxx::MeshBuilder. Face indices are not range-tested; a UV set that does not exist
// throws std::range_error "illegal uvset". Pointers point into the mesh and live as long as it.
class MOX_CORE_API Mesh : public Content {
public:
    struct Payload;

    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::wstring& getName() const;
    const BoundingBox& getBoundingBox() const;
    const std::vector<double>& getVertexCoords() const;
    const std::vector<double>& getVertexNormalsCoords() const;
    std::size_t getUVSetsCount() const;
    const std::vector<double>& getUVCoords(std::size_t uvSet) const;
    const std::vector<double>& getTextureRegions(std::size_t uvSet) const;
    const std::vector<std::shared_ptr<Material>>& getMaterials() const;

    std::size_t getFaceCount() const;
    const std::vector<std::uint32_t>& getFaceVertexCounts() const;
    std::uint32_t getFaceVertexCount(std::size_t face) const;
    const std::uint32_t* getFaceVertexIndices(std::size_t face) const;

    std::size_t getHolesCount() const;
    const std::vector<std::uint32_t>& getFaceHolesCounts() const;
    std::uint32_t getFaceHolesCount(std::size_t face) const;
    // Null when no face has holes or the face's offset is at the end of the hole list.
    const std::uint32_t* getFaceHolesIndices(std::size_t face) const;

    const std::vector<std::uint32_t>& getFaceMaterialIndices() const;
    std::uint32_t getFaceMaterialIndex(std::size_t face) const;

    const std::vector<std::uint32_t>& getFaceVertexNormalCounts() const;
    std::uint32_t getFaceVertexNormalCount(std::size_t face) const;
    // Null when the mesh has no normal indices at all.
    const std::uint32_t* getFaceVertexNormalIndices(std::size_t face) const;

    const std::vector<std::uint32_t>& getFaceUVCounts(std::size_t uvSet) const;
    std::uint32_t getFaceUVCount(std::size_t face, std::size_t uvSet) const;
    // Null when the set has no UV indices at all.
    const std::uint32_t* getFaceUVIndices(std::size_t face, std::size_t uvSet) const;
    const std::vector<std::uint32_t>& getFaceTextureRegionIndices(std::size_t uvSet) const;
    std::uint32_t getFaceTextureRegionIndex(std::size_t face, std::size_t uvSet) const;

    // The face whose hole list holds this face, or -1.
    std::int32_t getFaceEncirclingFace(std::size_t face) const;

    // Approximate bytes in use: the fixed part plus the capacities of all lists.
    std::size_t getUsedMem() const;

protected:
    // Takes ownership of the payload.
    explicit Mesh(Payload* payload);

    Payload* payload;
};

} // namespace moxx
