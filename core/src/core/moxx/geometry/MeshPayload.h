#pragma once

#include "moxx/BoundingBox.h"
#include "moxx/Mesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

// Storage of an extension mesh.
//   coords:  0 vertices (xyz), 1 normals (xyz), per UV set k: 2 + 2k UVs (uv), 3 + 2k texture
//            regions (four doubles each)
//   indices: 0 vertex indices, 1 hole indices (faces), 2 material per face, 3 normal indices,
//            per UV set k: 4 + 2k UV indices, 5 + 2k texture region per face
//   counts:  per face: 0 vertices, 1 holes, 2 normal indices, 3 + k UV indices of set k
//   offsets: per face: running sums of the counts (0 into indices 0, 1 into 1, 2 into 3,
//            3 + k into 4 + 2k)
struct Mesh::Payload {
    std::wstring name;
    std::vector<std::vector<double>> coords = std::vector<std::vector<double>>(2);
    std::vector<std::vector<std::uint32_t>> indices = std::vector<std::vector<std::uint32_t>>(4);
    std::vector<std::vector<std::uint32_t>> counts = std::vector<std::vector<std::uint32_t>>(3);
    BoundingBox boundingBox;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::vector<std::uint32_t>> offsets = std::vector<std::vector<std::uint32_t>>(3);
    std::vector<std::int32_t> encirclingFaces;

    std::size_t getUVSetCount() const { return coords.size() >= 2 ? (coords.size() - 2) / 2 : 0; }
};

// The concrete mesh made by the builder; adds nothing.
class MeshImpl : public Mesh {
public:
    explicit MeshImpl(Payload* payload) : Mesh(payload) {}
};

} // namespace moxx
