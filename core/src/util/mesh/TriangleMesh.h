#pragma once

#include "util/math/AABB.h"
#include "util/math/Vector.h"
#include "util/mesh/Mesh.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace util {

// A plain triangle-index mesh: positions, optional normals and texture-coordinate lists, three
// indices per triangle and an optional edge list. The triangulator's index mode makes it through
// a Triangulator::TriangleMeshFactory; users may attach one block of derived data of their own
// (occlusion keeps a bounding box there), guarded by its own mutex.
class TriangleMesh : public MeshBase {
public:
    using VertexList = std::vector<Vector3<float>>;
    using UVList = std::vector<Vector2<float>>;
    // One slot per texture-coordinate set; an empty slot is a set without coordinates.
    using UVLists = std::vector<std::unique_ptr<UVList>>;
    using IndexList = std::vector<std::uint32_t>;
    // Undirected edges as (smaller, larger) vertex index pairs.
    using EdgeList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

    // Base of the block of derived data that users attach.
    class UserBlock {
    public:
        virtual ~UserBlock() = default;
    };

    // Takes ownership of every list; absent lists stay null (positions and indices become empty).
    TriangleMesh(std::unique_ptr<VertexList> vertices, std::unique_ptr<VertexList> normals,
                 std::unique_ptr<UVLists> uvLists, std::unique_ptr<IndexList> indices, std::unique_ptr<EdgeList> edges);
    ~TriangleMesh() override;

    TriangleMesh(const TriangleMesh&) = delete;
    TriangleMesh& operator=(const TriangleMesh&) = delete;

    std::size_t getTriangleCount() const { return indices->size() / 3; }

    // Occlusion tests (TriangleMeshOcclusion.cpp). The box of the positions, made on first
    // request and kept in the user block (empty mesh: the empty box).
    const AABB<float>& getBoundingBox() const;
    // Whether any triangle of this mesh intersects any triangle of the other mesh.
    bool intersectsAnyTriangle(const VertexList& otherPositions, const IndexList& otherIndices) const;
    // Whether a triangle of the other mesh lies within 2 x maxDistance of a triangle's plane of
    // this mesh with all three corners and its projection onto that plane overlaps the triangle.
    bool touchesAnyTriangle(const VertexList& otherPositions, const IndexList& otherIndices, double maxDistance) const;

    std::unique_ptr<VertexList> vertices;
    std::unique_ptr<VertexList> normals;
    std::unique_ptr<UVLists> uvLists;
    std::unique_ptr<IndexList> indices;
    std::unique_ptr<EdgeList> edges;
    // Empty at creation; filled by users under userBlockLock, also through const meshes.
    mutable std::unique_ptr<UserBlock> userBlock;
    mutable std::mutex userBlockLock;
};

} // namespace util
