// The root shape of a derivation on its footprint: pivot on the first corner, y along the
// footprint's normal, scope on the footprint's bounding rectangle.
#include "shape/Shape.h"

#include "moxx/LogFormatter.h"
#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"

using util::Matrix;
using util::Mesh;

namespace {

// Whether the footprint can be made in the lot's own mesh, which is what building it anew gives:
// the shape alone holds the geometry, and its one mesh is the face alone, over its own vertices in
// corner order, without texture coordinates.
bool isPlainLot(const CoreGeometry& geometry, const Mesh& mesh) {
    if (geometry.getRefCount() != 1 || geometry.meshes.size() != 1 || mesh.faces.size() != 1 || !mesh.edges.empty() ||
        !mesh.points.empty())
        return false;
    const Mesh::IndexList& corners = mesh.faces.front().vertexIndices;
    if (corners.size() != mesh.vertices.size())
        return false;
    for (std::size_t k = 0; k < corners.size(); ++k)
        if (corners[k] != k)
            return false;
    for (const Mesh::UVSet& set : mesh.uvSets)
        if (!set.empty())
            return false;
    return true;
}

} // namespace

void Shape::initFromLot() {
    if (geometry->meshes.empty() || geometry->meshes.front()->faces.empty())
        return;
    const Mesh& mesh = *geometry->meshes.front();
    const Mesh::Polygon& face = mesh.faces.front();
    if (!setScopeFromFace(mesh, Matrix<float>(), face, 0, 1, 0.f)) {
        moxx::LogWarning("Initial Shape [Lot] has zero area!");
        return;
    }

    // Copied per corner: vertex k is corner k in pivot coordinates and takes the texture
    // coordinates of corner k, so no list is read past its end whatever the corner order.
    const Matrix<float> inverseRotation = util::transposedRotation(Matrix<float>::makeRotation(pivotOrientation));
    const std::size_t n = face.vertexIndices.size();
    if (isPlainLot(*geometry, mesh)) {
        std::unique_ptr<Mesh> footprint = std::move(geometry->meshes.front());
        const util::Material material = footprint->getFaceMaterial(0);
        for (util::Vector3<float>& v : footprint->vertices)
            v = inverseRotation.transformDirection(v - pivotPosition);
        Mesh::Polygon& lot = footprint->faces.front();
        lot.clearIndices();
        for (std::size_t i = 0; i < n; ++i)
            lot.vertexIndices.push_back(static_cast<std::uint32_t>(i));
        lot.normal = {0.f, 1.f, 0.f};
        lot.edgeNormals = 0;
        footprint->normals.clear();
        footprint->faceRangeMaterials.clear();
        footprint->faceRangeStarts.clear();
        footprint->holes.clear();
        footprint->material = material;
        footprint->invalidateCaches();
        footprint->updateFaceNormals();
        setGeometry(CoreGeometryRef(new CoreGeometry("initFromLot", std::move(footprint))));
        return;
    }
    Mesh::VertexList vertices;
    vertices.reserve(n);
    Mesh::UVSetList uvSets(Mesh::UV_SET_COUNT);
    Mesh::Polygon lot;
    lot.normal = {0.f, 1.f, 0.f};
    lot.vertexIndices.reserve(n);
    std::size_t copiedSets[Mesh::UV_SET_COUNT];
    std::size_t copiedCount = 0;
    for (std::size_t k = 0; k < Mesh::UV_SET_COUNT && k < mesh.uvSets.size(); ++k) {
        const Mesh::IndexList& indices = face.uvIndices[k];
        bool copy = indices.size() == n;
        for (std::uint32_t i : indices)
            copy = copy && i < mesh.uvSets[k].size();
        if (!copy)
            continue;
        uvSets[k].reserve(n);
        lot.uvIndices.edit(k).reserve(n);
        copiedSets[copiedCount++] = k;
    }
    for (std::size_t i = 0; i < n; ++i) {
        vertices.push_back(inverseRotation.transformDirection(mesh.vertices[face.vertexIndices[i]] - pivotPosition));
        lot.vertexIndices.push_back(static_cast<std::uint32_t>(i));
        for (std::size_t j = 0; j < copiedCount; ++j) {
            const std::size_t k = copiedSets[j];
            uvSets[k].push_back(mesh.uvSets[k][face.uvIndices[k][i]]);
            lot.uvIndices.edit(k).push_back(static_cast<std::uint32_t>(i));
        }
    }
    Mesh::PolygonList faces;
    faces.push_back(std::move(lot));
    auto footprint = std::make_unique<Mesh>(mesh.name, std::move(vertices), Mesh::VertexList(), std::move(uvSets),
                                            std::move(faces), mesh.getFaceMaterial(0));
    footprint->updateFaceNormals();
    setGeometry(CoreGeometryRef(new CoreGeometry("initFromLot", std::move(footprint))));
}
