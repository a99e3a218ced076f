#pragma once

// Small core and extension meshes for the geometry and conversion tests, and compact texts of
// extension meshes to compare whole results at once.

#include "core/moxx/materials/MaterialImpl.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace geotest {

using util::Mesh;
using Indices = std::vector<std::uint32_t>;

// A material that differs from the defaults in its diffuse red value.
inline util::Material coloured(double red) {
    util::Material m(util::Shader::getEmptyShader());
    m.setFloatArrayItem(util::coreShaderKeyIndexTable[8], 0, red);
    return m;
}

inline std::shared_ptr<moxx::Material> extensionMaterial(const util::Material& m) {
    return std::make_shared<MaterialImpl>(m);
}

inline double redOf(const std::shared_ptr<moxx::Material>& m) {
    return dynamic_cast<const MaterialImpl&>(*m).getValues().floatElement(util::coreShaderKeyIndexTable[8], 0);
}

inline Mesh::Polygon polygon(std::initializer_list<std::uint32_t> corners) {
    return Mesh::Polygon(Mesh::IndexList(corners));
}

// A geometry handle over the given meshes.
inline CoreGeometryRef geometryOf(std::vector<Mesh> meshes, const std::string& name = "geo") {
    CoreGeometry::MeshList list;
    for (Mesh& m : meshes)
        list.push_back(std::make_unique<Mesh>(m));
    return CoreGeometryRef(new CoreGeometry(name, std::move(list)));
}

// A row of n unit quads along x: vertices 2n + 2, faces n.
inline Mesh quads(std::uint32_t n) {
    Mesh::VertexList v;
    for (std::uint32_t i = 0; i <= n; ++i) {
        v.push_back({static_cast<float>(i), 0.f, 0.f});
        v.push_back({static_cast<float>(i), 1.f, 0.f});
    }
    Mesh::PolygonList faces;
    for (std::uint32_t i = 0; i < n; ++i)
        faces.push_back(polygon({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1}));
    Mesh mesh("quads", v, faces);
    mesh.updateFaceNormals();
    return mesh;
}

// One face of an extension mesh as the builder takes it.
struct ExtFace {
    Indices vertices;
    Indices holes = {};
    std::uint32_t material = 0;
    Indices normals = {};
    std::vector<Indices> uvs = {};
};

struct ExtMesh {
    std::wstring name = L"m";
    std::vector<double> vertices;
    std::vector<double> normals = {};
    std::vector<std::vector<double>> uvSets = {};
    std::vector<ExtFace> faces;
    std::vector<std::shared_ptr<moxx::Material>> materials = {};

    std::shared_ptr<moxx::Mesh> make() const {
        moxx::MeshBuilder b;
        b.setName(name);
        b.addVertexCoords(vertices);
        b.addNormalCoords(normals);
        for (std::size_t s = 0; s < uvSets.size(); ++s)
            b.addUVCoords(s, uvSets[s]);
        for (const ExtFace& f : faces)
            b.addFace(f.vertices, f.holes, f.material, f.normals, f.uvs);
        if (materials.empty())
            b.addMaterial(extensionMaterial(util::makeDefaultMeshMaterial()));
        else
            b.addMaterials(materials);
        return b.createSharedAndReset();
    }
};

inline std::string join(const Indices& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? "," : "") + std::to_string(list[i]);
    return out;
}

inline Indices listOf(const std::uint32_t* p, std::size_t n) {
    return p != nullptr ? Indices(p, p + n) : Indices();
}

// "faces: <vertices>[/h<holes>][/m<material>][/uv<sets>] ..." with the material index shown
// only when the mesh has more than one material and the UV list count only when it is not 0.
inline std::string facesOf(const moxx::Mesh& mesh) {
    std::ostringstream out;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
        out << (f ? " " : "") << join(listOf(mesh.getFaceVertexIndices(f), mesh.getFaceVertexCount(f)));
        if (mesh.getFaceHolesCount(f) != 0)
            out << "/h" << join(listOf(mesh.getFaceHolesIndices(f), mesh.getFaceHolesCount(f)));
        if (mesh.getMaterials().size() > 1)
            out << "/m" << mesh.getFaceMaterialIndex(f);
        std::size_t lists = 0;
        for (std::size_t s = 0; s < mesh.getUVSetsCount(); ++s)
            if (mesh.getFaceUVCount(f, s) != 0)
                lists = s + 1;
        if (lists != 0)
            out << "/uv" << lists;
    }
    return out.str();
}

// The UV coordinate count of every set, "-" for none.
inline std::string uvSetsOf(const moxx::Mesh& mesh) {
    std::string out;
    for (std::size_t s = 0; s < mesh.getUVSetsCount(); ++s)
        out += (s ? "," : "") + std::to_string(mesh.getUVCoords(s).size() / 2);
    return out.empty() ? "-" : out;
}

} // namespace geotest
