#pragma once

#include "util/materials/Material.h"
#include "util/math/AABB.h"
#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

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

    std::size_t getFaceCount() const { return faces.heads.size(); }
    bool hasEdges() const { return rare && !rare->edges.heads.empty(); }
    bool hasPoints() const { return rare && !rare->points.heads.empty(); }
    bool isEmpty() const { return faces.heads.empty() && !hasEdges() && !hasPoints(); }
    // As util::Mesh::getTransformedBoundingBox: over every vertex.
    util::AABB<float> getTransformedBoundingBox(const util::Matrix<float>& m) const;

private:
    struct Polygons {
        struct Head {
            util::Vector3<float> normal;
            std::uint32_t corners = 0;
            // Bit l: index list l (vertex, normal, then the texture sets) has one entry per corner,
            // else it is empty; IRREGULAR: the twelve lengths precede the indices.
            std::uint16_t lists = 0;
            std::uint8_t edgeNormals = 0;
        };
        static constexpr std::uint16_t IRREGULAR = 0x8000;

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

    std::string name;
    util::Material material;
    util::Mesh::VertexList vertices;
    util::Mesh::VertexList normals;
    // The texture sets up to the last one that holds coordinates, of uvSetCount: a mesh has ten,
    // nearly always empty, and a list of ten per packed mesh was a block to make and, in the
    // fetch, to free on another thread than the one that made it.
    util::Mesh::UVSetList uvSets;
    std::size_t uvSetCount = 0;
    // Bit k: texture set k (below UV_SET_COUNT) holds coordinates.
    std::uint16_t ownSets = 0;
    Polygons faces;
    std::unique_ptr<Rare> rare;
};
