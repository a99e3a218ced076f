#pragma once

#include "../placement/PlacementFixture.h"

#include "util/mesh/CoreGeometry.h"
#include "vm/DerivationContext.h"

#include <numeric>
#include <string>
#include <vector>

namespace alonguv {

using namespace placement;
using UV = util::Vector2<float>;

constexpr std::int32_t SCOPE_Y = 0, VERTEX_NORMAL = 1;
constexpr std::int32_t ALIGN_POSITION = 0, KEEP_POSITION = 1;

// A face over the given positions with its set-0 coordinates, one coordinate per corner.
inline Mesh::Polygon texturedFace(std::uint32_t first, std::size_t corners) {
    Mesh::IndexList idx(corners);
    std::iota(idx.begin(), idx.end(), first);
    Mesh::Polygon f(idx);
    f.uvIndices.edit(0) = idx;
    return f;
}

// One mesh of faces, each given by its corner positions and set-0 coordinates.
struct FaceSpec {
    Mesh::VertexList positions;
    Mesh::UVSet uvs;
};
inline std::unique_ptr<Mesh> texturedMesh(const std::vector<FaceSpec>& faces) {
    Mesh::VertexList vertices;
    Mesh::UVSet uvs;
    Mesh::PolygonList polygons;
    for (const FaceSpec& f : faces) {
        polygons.push_back(texturedFace(static_cast<std::uint32_t>(vertices.size()), f.positions.size()));
        vertices.insert(vertices.end(), f.positions.begin(), f.positions.end());
        uvs.insert(uvs.end(), f.uvs.begin(), f.uvs.end());
    }
    auto mesh = meshOf(vertices, polygons);
    mesh->uvSets[0] = uvs;
    return mesh;
}

// The flat unit square at y = 0, facing up.
inline std::unique_ptr<Mesh> flatTile() {
    return meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
}

// A shape whose scope is the geometry's box, so working space is the mesh's own space.
inline std::unique_ptr<Shape> shapeWith(std::unique_ptr<Mesh> mesh) {
    auto shape = std::make_unique<Shape>();
    shape->geometry = geometryOf(std::move(mesh));
    const util::AABB<float> box = shape->geometry->getBoundingBox();
    shape->scopeSize = box.max - box.min;
    return shape;
}

inline vm::StringRef str(const wchar_t* text) {
    return std::make_shared<const std::wstring>(text);
}

// A processor on `shape` with `asset` cached under "tile.obj".
struct AlongUVRun : Running {
    AlongUVRun(std::unique_ptr<Shape> shape, std::unique_ptr<Mesh> mesh)
        : Running(std::move(shape)), asset(geometryOf(std::move(mesh))) {
        AssetCacheEntry<CoreGeometryRef> entry;
        entry.content = asset;
        runner.context->geometryConverter.geometryCache.insert(*p().getCurrentImportPrefix(), L"tile.obj",
                                                               std::move(entry));
    }
    void insert(double set, double height, std::int32_t direction = SCOPE_Y, std::int32_t alignment = ALIGN_POSITION) {
        p().insertAlongUV(set, str(L"tile.obj"), height, direction, alignment);
    }
    const Mesh& result() const { return *runner.processor.shapeStack.back()->geometry->meshes.at(0); }

    CoreGeometryRef asset;
};

} // namespace alonguv
