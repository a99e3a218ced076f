#pragma once

#include "core/moxx/materials/MaterialImpl.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/Material.h"
#include "util/mesh/Mesh.h"

#include <memory>
#include <string>

namespace encodeprep {

// A material of the builtin shader with the given "name".
inline util::Material namedMaterial(const std::wstring& name) {
    util::Material m = MaterialImpl().getValues();
    m.setString(util::getCoreShaderKeyIndices(m.ownValues()).name, name);
    return m;
}

inline const std::wstring& materialName(const util::Material& m) {
    static const std::wstring none;
    const std::wstring* s = m.findString(util::getCoreShaderKeyIndices(m.ownValues()).name);
    return s != nullptr ? *s : none;
}

// Unit quads in the x-z plane side by side along x (face i spans x in [i, i + 1]), upward normals.
inline std::unique_ptr<util::Mesh> quadStrip(std::size_t count, const util::Material& material,
                                             const std::string& name = "strip") {
    util::Mesh::VertexList vertices;
    for (std::size_t i = 0; i <= count; ++i) {
        vertices.push_back({static_cast<float>(i), 0.f, 0.f});
        vertices.push_back({static_cast<float>(i), 0.f, 1.f});
    }
    util::Mesh::PolygonList faces;
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint32_t>(2 * i);
        util::Mesh::Polygon p(util::Mesh::IndexList{b, b + 1, b + 3, b + 2});
        p.normal = {0.f, 1.f, 0.f};
        faces.push_back(p);
    }
    auto mesh = std::make_unique<util::Mesh>(name, vertices, util::Mesh::VertexList{}, util::Mesh::UVSetList{}, faces,
                                             material);
    mesh->updateFaceNormals();
    return mesh;
}

// A 4 x 4 square with a 2 x 2 square hole in the middle (face 0 outer, face 1 hole).
inline std::unique_ptr<util::Mesh> squareWithHole(const util::Material& material, const std::string& name = "holed") {
    const util::Mesh::VertexList vertices = {{0.f, 0.f, 0.f}, {0.f, 0.f, 4.f}, {4.f, 0.f, 4.f}, {4.f, 0.f, 0.f},
                                             {1.f, 0.f, 1.f}, {3.f, 0.f, 1.f}, {3.f, 0.f, 3.f}, {1.f, 0.f, 3.f}};
    util::Mesh::PolygonList faces = {util::Mesh::Polygon(util::Mesh::IndexList{0, 1, 2, 3}),
                                     util::Mesh::Polygon(util::Mesh::IndexList{4, 5, 6, 7})};
    auto mesh = std::make_unique<util::Mesh>(name, vertices, util::Mesh::VertexList{}, util::Mesh::UVSetList{}, faces,
                                             material, util::Mesh::IndexList{0, 1, util::Mesh::HOLE_END});
    mesh->updateFaceNormals();
    return mesh;
}

} // namespace encodeprep
