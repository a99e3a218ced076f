#pragma once

#include "util/mesh/Mesh.h"
#include "util/math/Vector.h"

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

    std::unique_ptr<VertexList> vertices;
    std::unique_ptr<VertexList> normals;
    std::unique_ptr<UVLists> uvLists;
    std::unique_ptr<IndexList> indices;
    std::unique_ptr<EdgeList> edges;
    // Empty at creation; filled by users under userBlockLock.
    std::unique_ptr<UserBlock> userBlock;
    std::mutex userBlockLock;
};

} // namespace util
