#pragma once

#include "mox/API.h"
#include "moxx/Mesh.h"
#include "moxx/SharedPtrBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

// The only way to make a moxx::Mesh: coordinates, materials and faces are added piece by piece in
// any order; the make operations validate them, repair what can be repaired (reported as
// "MOXX mesh cleanup: " texts appended to the optional report), and lay the faces out. Input
// that cannot be repaired throws std::range_error or std::invalid_argument with a
// "MOXX mesh violation: " text. Face and set arguments of the face operations are not checked:
// a face index must name an existing face.
class MOX_CORE_API MeshBuilder : public SharedPtrBuilder<Mesh> {
public:
    MeshBuilder();
    MeshBuilder(const MeshBuilder& other);
    MeshBuilder& operator=(const MeshBuilder& other);
    // A copy whose vertices (and normals, by the inverse transpose) are moved by a column-major
    // 4 x 4 matrix of 16 doubles. A source without content gives an empty builder.
    MeshBuilder(const MeshBuilder& other, const std::vector<double>& transformation);
    // Takes over a mesh's name, coordinates, materials and faces.
    explicit MeshBuilder(const Mesh& mesh);
    MeshBuilder(const Mesh& mesh, const std::vector<double>& transformation);
    virtual ~MeshBuilder();

    // Validates and repairs (the repairs stay here) and makes a mesh from a copy; the builder
    // keeps its content.
    std::shared_ptr<Mesh> createShared(std::wstring* report = nullptr) const override;
    // Validates and repairs, hands the content to the mesh and empties the builder; on a
    // violation the builder keeps its content, repairs included.
    std::shared_ptr<Mesh> createSharedAndReset(std::wstring* report = nullptr) override;

    void setName(const std::wstring& name);
    std::size_t addMaterial(const std::shared_ptr<Material>& material);
    void addMaterials(const std::vector<std::shared_ptr<Material>>& materials);
    void resetMaterials();

    // One vertex (three doubles), returning its index, or a run of doubles.
    std::size_t addVertexCoords(const double* xyz);
    void addVertexCoords(const double* coords, std::size_t count);
    void addVertexCoords(const std::vector<double>& coords);
    std::size_t addNormalCoords(const double* xyz);
    void addNormalCoords(const double* coords, std::size_t count);
    void addNormalCoords(const std::vector<double>& coords);
    // UV sets are made on first use; every new set starts with the texture region (0, 0, 1, 1).
    std::size_t addUVCoords(std::size_t uvSet, const double* uv);
    void addUVCoords(std::size_t uvSet, const double* coords, std::size_t count);
    void addUVCoords(std::size_t uvSet, const std::vector<double>& coords);
    std::size_t addTextureRegionCoords(std::size_t uvSet, const double* region);
    void addTextureRegionCoords(std::size_t uvSet, const double* coords, std::size_t count);
    void addTextureRegionCoords(std::size_t uvSet, const std::vector<double>& coords);

    std::size_t addFace();
    std::size_t addFace(const std::vector<std::uint32_t>& vertexIndices, const std::vector<std::uint32_t>& holeIndices,
                        std::uint32_t materialIndex, const std::vector<std::uint32_t>& normalIndices,
                        const std::vector<std::vector<std::uint32_t>>& uvIndices);
    void addFaceVertexIndex(std::size_t face, std::uint32_t index);
    void addFaceHoleIndex(std::size_t face, std::uint32_t holeFace);
    void addFaceNormalIndex(std::size_t face, std::uint32_t index);
    void addFaceUVIndex(std::size_t face, std::size_t uvSet, std::uint32_t index);
    void setFaceVertexIndices(std::size_t face, const std::vector<std::uint32_t>& indices);
    void setFaceNormalIndices(std::size_t face, const std::vector<std::uint32_t>& indices);
    void setFaceUVIndices(std::size_t face, std::size_t uvSet, const std::vector<std::uint32_t>& indices);
    void setFaceMaterialIndex(std::size_t face, std::uint32_t materialIndex);
    void setFaceTextureRegionIndex(std::size_t face, std::size_t uvSet, std::uint32_t regionIndex);

    void reset();
    bool isEmpty() const;
    // Validation and repair behind the make operations.
    void checkAndClean(std::wstring* report) const;

    struct FaceRecord;

private:
    Mesh::Payload& ensurePayload();
    void transformCoordinates(const std::vector<double>& transformation);

    // Repairs made by the const make operation stay in the builder.
    mutable std::unique_ptr<Mesh::Payload> payload;
    mutable std::vector<std::unique_ptr<FaceRecord>> faceRecords;
};

} // namespace moxx
