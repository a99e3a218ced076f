#pragma once

#include "util/materials/Material.h"
#include "util/math/AABB.h"
#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A mesh as the preparator holds it until the fetch: the lists exactly sized, every polygon's
// index lists end to end in one list, no heap object per polygon. Unpacking gives back a mesh
// equal to the one packed.
class PackedMesh {
public:
    explicit PackedMesh(const util::Mesh& mesh);
    // What is moved from is left empty, as released.
    PackedMesh(PackedMesh&& other) noexcept;
    PackedMesh& operator=(PackedMesh&& other) noexcept;
    PackedMesh(const PackedMesh&) = delete;
    PackedMesh& operator=(const PackedMesh&) = delete;
    ~PackedMesh() = default;

    // Makes target equal to the packed mesh; target's lists keep their storage where they can.
    void unpackInto(util::Mesh& target) const;
    std::unique_ptr<util::Mesh> unpack() const;
    // Appends the mesh moved by m to target as target.append(moved, false) appends the unpacked
    // and moved mesh, without making that copy first. False, with target unchanged, for what only
    // the general append handles: edges, points, holes, face ranges, and normals that the
    // existing faces would have to be given or that the appended faces lack. Without faceNormals
    // the appended faces keep their packed normals, for a caller that recomputes them from the
    // vertices anyway (as a later transform does): the same values, computed once.
    bool appendTransformedTo(util::Mesh& target, const util::Matrix<float>& m, bool faceNormals = true) const;
    // Frees the lists once nothing will unpack the mesh any more.
    void release();

    std::size_t getFaceCount() const { return faceCount; }
    bool hasEdges() const { return rare && !rare->edges.heads.empty(); }
    bool hasPoints() const { return rare && !rare->points.heads.empty(); }
    bool isEmpty() const { return faceCount == 0 && !hasEdges() && !hasPoints(); }
    // As util::Mesh::getTransformedBoundingBox: over every vertex.
    util::AABB<float> getTransformedBoundingBox(const util::Matrix<float>& m) const;

private:
    struct Head {
        util::Vector3<float> normal;
        std::uint32_t corners = 0;
        // Bit l: index list l (vertex, normal, then the texture sets) has one entry per corner,
        // else it is empty; IRREGULAR: the twelve lengths precede the indices.
        std::uint16_t lists = 0;
        std::uint8_t edgeNormals = 0;
    };
    static constexpr std::uint16_t IRREGULAR = 0x8000;
    // A polygon's head, the count of its packed index entries (an irregular one's lengths first),
    // and those entries written to out.
    static Head headOf(const util::Mesh::Polygon& polygon);
    static std::size_t entriesOf(const util::Mesh::Polygon& polygon, const Head& head);
    static std::uint32_t* writeIndices(const util::Mesh::Polygon& polygon, const Head& head, std::uint32_t* out);
    // The entries of every polygon; their heads and entries written to heads and indices.
    static std::size_t countEntries(const util::Mesh::PolygonList& polygons);
    static void packPolygons(const util::Mesh::PolygonList& polygons, Head* heads, std::uint32_t* indices);
    static void unpackPolygons(const Head* heads, std::size_t count, const std::uint32_t* indices,
                               util::Mesh::PolygonList& polygons);

    // The edges and points of the few meshes that have them, in lists of their own.
    struct Polygons {
        std::vector<Head> heads;
        std::vector<std::uint32_t> indices;

        void pack(const util::Mesh::PolygonList& polygons);
        void unpackInto(util::Mesh::PolygonList& polygons) const;
    };
    // What few meshes of the preparator have.
    struct Rare {
        Polygons edges;
        Polygons points;
        std::vector<util::Material> faceRangeMaterials;
        util::Mesh::IndexList faceRangeStarts;
        util::Mesh::IndexList holes;
    };

    // The block's lists (null without a block); texture set s of the stored ones, which for s ==
    // storedSets is where the heads start.
    template <typename T> const T* inBlock(std::size_t offset) const;
    const util::Vector3<float>* vertexData() const;
    const util::Vector3<float>* normalData() const;
    std::size_t uvOffset(std::size_t s) const;
    const util::Vector2<float>* uvData(std::size_t s) const;
    const Head* headData() const;
    const std::uint32_t* indexData() const;

    std::string name;
    util::Material material;
    // The vertices, the normals, the texture sets up to the last one that holds coordinates, the
    // faces' heads and their index lists end to end, in this order in one block: a list each was
    // a block of the heap to make on the packing thread and, in the fetch, to free on another.
    struct BlockRelease {
        std::size_t bytes;
        void operator()(std::byte* block) const noexcept;
    };
    std::unique_ptr<std::byte, BlockRelease> block;
    std::uint32_t vertexCount = 0;
    std::uint32_t normalCount = 0;
    std::uint32_t faceCount = 0;
    std::array<std::uint32_t, util::Mesh::UV_SET_COUNT> uvCounts{};
    // Of uvSetCount sets (a mesh has ten, nearly always empty) the first storedSets are kept.
    std::uint8_t uvSetCount = 0;
    std::uint8_t storedSets = 0;
    // Bit k: texture set k (below UV_SET_COUNT) holds coordinates.
    std::uint16_t ownSets = 0;
    std::unique_ptr<Rare> rare;
};
