#pragma once

#include "common/atlas/TextureAtlasPacking.h"
#include "moxx/BoundingBox.h"
#include "util/math/Matrix.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace moxx {
class Material;
class Mesh;
} // namespace moxx

namespace i3s {

class GeometryArena;
class Placement;

// The world-space triangle meshes of one node content, packed: what the node tree keeps of
// each mesh until the layer is written, in place of the prepared mesh objects. Per face it
// holds the first three vertex, normal and UV indices of set 0 (relative to the mesh), with
// NO_INDEX where the face has not exactly three normals or UVs.
class GeometryBlock {
public:
    static constexpr std::uint32_t NO_INDEX = 0xFFFFFFFFu;

    struct Span {
        std::uint32_t vertexBegin, vertexCount;
        std::uint32_t normalBegin, normalCount;
        std::uint32_t uvBegin, uvCount;
        std::uint32_t faceBegin, faceCount;
        std::uint32_t material;
        bool hasUVSet;
    };

    // Appends the mesh with its material; returns its index.
    std::uint32_t append(const moxx::Mesh& mesh, const std::shared_ptr<moxx::Material>& material);
    // Appends the mesh moved by a placement as the copy MeshBuilder(mesh, matrix) makes it would
    // be appended, without making that copy. False, with nothing appended, where the copy would
    // refuse the mesh or change more than its coordinates (no faces, coordinates past the float
    // range, a normal that vanishes): the copy is the judge there.
    bool appendPlaced(const moxx::Mesh& mesh, const Placement& placement,
                      const std::shared_ptr<moxx::Material>& material);
    // Room for these meshes besides what the block holds.
    void reserve(const std::vector<const moxx::Mesh*>& meshes);
    void shrink();
    // Takes each mesh's measures now, as freeze would, so that freeze only moves the lists (the
    // measuring can run where the block was filled); a mesh appended later has freeze measure again.
    void measure();
    // Moves the lists into one piece of the arena, which must outlive the block; nothing can be
    // appended afterwards. It can run where the block was filled, so that its lists are freed
    // where they were made.
    void freezeLists(const std::shared_ptr<GeometryArena>& arena);
    // freezeLists, and the materials' list made anew where the block is kept until finish.
    void freeze(const std::shared_ptr<GeometryArena>& arena);

    std::size_t meshCount() const { return view.spanCount; }
    const Span& span(std::uint32_t mesh) const { return view.spans[mesh]; }
    const std::shared_ptr<moxx::Material>& materialOf(std::uint32_t mesh) const {
        return materials[view.spans[mesh].material];
    }
    // Vertex k of a mesh (k relative to the mesh).
    const double* vertex(const Span& s, std::uint32_t k) const { return &view.coords[3 * (std::size_t{s.vertexBegin} + k)]; }
    const double* normal(const Span& s, std::uint32_t k) const { return &view.normals[3 * (std::size_t{s.normalBegin} + k)]; }
    const double* uv(const Span& s, std::uint32_t k) const { return &view.uvs[2 * (std::size_t{s.uvBegin} + k)]; }
    const std::uint32_t* faceVertices(const Span& s, std::uint32_t face) const {
        return &view.vertexIndices[3 * (std::size_t{s.faceBegin} + face)];
    }
    const std::uint32_t* faceNormals(const Span& s, std::uint32_t face) const {
        return &view.normalIndices[3 * (std::size_t{s.faceBegin} + face)];
    }
    const std::uint32_t* faceUVs(const Span& s, std::uint32_t face) const {
        return &view.uvIndices[3 * (std::size_t{s.faceBegin} + face)];
    }
    // The mesh's vertex coordinates, appended.
    void appendVertexCoordinates(std::uint32_t mesh, std::vector<double>& out) const;
    // The box of the vertices its faces use. A frozen block measured each mesh once: the feature
    // documents and every level of the node tree ask again.
    void addToBox(std::uint32_t mesh, moxx::BoundingBox& box) const;
    // The UV extent of set 0 shifted to the unit square, and the mean texture scale of the
    // largest third of its faces by UV area; as the measures of the prepared mesh give them.
    // A frozen block measured its meshes once: every level of the node tree asks again.
    common::TextureAtlas::UVBox uvBox(std::uint32_t mesh) const;
    std::array<double, 2> uvScale(std::uint32_t mesh) const;

private:
    struct MeshMeasures {
        common::TextureAtlas::UVBox box;
        std::array<double, 2> scale;
        // The box of the used vertices; an unused mesh keeps the empty box.
        double low[3], high[3];
    };
    // Where the lists are read from: the vectors while the block grows, the arena once frozen.
    struct View {
        const double *coords = nullptr, *normals = nullptr, *uvs = nullptr;
        const std::uint32_t *vertexIndices = nullptr, *normalIndices = nullptr, *uvIndices = nullptr;
        const Span* spans = nullptr;
        std::size_t spanCount = 0;
        const MeshMeasures* measures = nullptr;
    };
    void refreshView();
    // Appends the faces, UVs and material of a mesh whose coordinate lists were just appended;
    // returns its index.
    std::uint32_t appendFaces(const moxx::Mesh& mesh, Span s, const std::shared_ptr<moxx::Material>& material);
    common::TextureAtlas::UVBox measureUVBox(std::uint32_t mesh) const;
    std::array<double, 2> measureUVScale(std::uint32_t mesh) const;
    // Grows the corners (three values each) by the vertices the mesh's faces use.
    void measureBox(std::uint32_t mesh, double* low, double* high) const;

    std::vector<double> coords, normals, uvs;
    std::vector<std::uint32_t> vertexIndices, normalIndices, uvIndices;
    std::vector<Span> spans;
    std::vector<std::shared_ptr<moxx::Material>> materials;
    // Taken by measure(), one a span; empty before.
    std::vector<MeshMeasures> measured;
    View view;
    std::shared_ptr<GeometryArena> arena;
    bool materialsKept = false;
};

// A column-major 4 x 4 placement with the matrix that moves its normals, worked out once for
// every mesh of an instance.
class Placement {
public:
    explicit Placement(const std::vector<double>& matrix);
    bool valid() const { return matrix.size() >= 16; }
    // The point moved as moxx::MeshUtils::transformCoords moves it.
    void movePoint(const double* in, double* out) const;
    // The normal moved and normalised as MeshBuilder moves it.
    void moveNormal(const double* in, double* out) const;

private:
    std::vector<double> matrix;
    util::Matrix<double> normalMatrix;
};

// One mesh of a block; made from a prepared mesh it packs that mesh into a block of its own.
struct MeshRef {
    MeshRef() = default;
    MeshRef(std::shared_ptr<const GeometryBlock> block, std::uint32_t index) : block(std::move(block)), index(index) {}
    MeshRef(const std::shared_ptr<moxx::Mesh>& mesh); // NOLINT: a prepared mesh stands for its packed form
    explicit operator bool() const { return block != nullptr; }
    const GeometryBlock::Span& span() const { return block->span(index); }
    std::uint64_t faceCount() const { return block ? block->span(index).faceCount : 0; }

    std::shared_ptr<const GeometryBlock> block;
    std::uint32_t index = 0;
};

} // namespace i3s
