// Moving meshes by a 4 x 4 matrix. Normals go through the cofactor matrix, which equals det(M)
// times the inverse transpose: it needs no inversion, accepts singular matrices and, carrying the
// determinant's sign, turns normals around under mirrors exactly as the recomputed face normals
// (which follow the corner order) turn.
#include "util/mesh/Mesh.h"
#include "util/mesh/PieceLists.h"

namespace util {

namespace {

Vector3<float> transformNormal(const Matrix<float>& cofactors, const Vector3<float>& n) {
    Vector3<float> r = cofactors.transformDirection(n);
    r.normalize();
    return r;
}

void transformPolygonNormals(const Matrix<float>& cofactors, Mesh::PolygonList& polygons) {
    for (Mesh::Polygon& p : polygons)
        p.normal = transformNormal(cofactors, p.normal);
}

} // namespace

Mesh::Mesh(const Mesh& source, const Matrix<float>& m, const Material* replacement)
    : MeshBase(source), name(source.name), uvSets(source.uvSets), edges(source.edges), points(source.points),
      material(replacement != nullptr ? *replacement : source.material), holes(source.holes) {
    // The component split's copy of every shape's mesh: its lists from the ones the thread kept.
    faces = piecelists::polygonList(source.faces.size());
    piecelists::appendCopies(source.faces, faces);
    if (replacement == nullptr) {
        faceRangeMaterials = source.faceRangeMaterials;
        faceRangeStarts = source.faceRangeStarts;
    }
    vertices = piecelists::vertexList(source.vertices.size());
    vertices.resize(source.vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = m.transformPoint(source.vertices[i]);
    normals.resize(source.normals.size());
    if (!source.normals.empty() || !edges.empty() || !points.empty()) {
        const Matrix<float> c = m.cofactorMatrix();
        transformPolygonNormals(c, points);
        transformPolygonNormals(c, edges);
        for (std::size_t i = 0; i < normals.size(); ++i)
            normals[i] = transformNormal(c, source.normals[i]);
    }
    updateFaceNormals();
}

std::unique_ptr<Mesh> Mesh::createTransformed(const Matrix<float>& m) const {
    return std::make_unique<Mesh>(*this, m, nullptr);
}

std::unique_ptr<Mesh> Mesh::createTransformedGeometryOnly(const Matrix<float>& m) const {
    VertexList moved(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        moved[i] = m.transformPoint(vertices[i]);

    if (!points.empty() || !edges.empty()) {
        const Matrix<float> c = m.cofactorMatrix();
        std::unique_ptr<Mesh> mesh = !points.empty()
                                         ? std::make_unique<Mesh>(name, moved, PolygonList(), points, material)
                                         : std::make_unique<Mesh>(name, moved, edges, PolygonList(), material);
        transformPolygonNormals(c, mesh->getPrimaryPolygons());
        return mesh;
    }

    PolygonList bare;
    bare.reserve(faces.size());
    for (const Polygon& f : faces)
        bare.emplace_back(f.vertexIndices);
    auto mesh = std::make_unique<Mesh>(name, moved, bare, holes);
    mesh->updateFaceNormals();
    return mesh;
}

void Mesh::transform(const Matrix<float>& m) {
    transformLeavingFaceNormals(m);
    updateFaceNormals();
}

void Mesh::transformLeavingFaceNormals(const Matrix<float>& m) {
    for (Vector3<float>& v : vertices)
        v = m.transformPoint(v);
    // Edge and point normals are carried along as in the transformed copies.
    if (!normals.empty() || !edges.empty() || !points.empty()) {
        const Matrix<float> c = m.cofactorMatrix();
        for (Vector3<float>& n : normals)
            n = transformNormal(c, n);
        transformPolygonNormals(c, edges);
        transformPolygonNormals(c, points);
    }
    invalidateCaches();
}

} // namespace util
