#pragma once

#include "util/mesh/Mesh.h"
#include "util/mesh/TriangleMesh.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace tritest {

using util::Mesh;
using V3 = util::Vector3<float>;

inline Mesh::Polygon face(std::initializer_list<std::uint32_t> corners) {
    return Mesh::Polygon(Mesh::IndexList(corners));
}

// A mesh of the given faces with current face normals.
inline Mesh meshOf(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces,
                   const Mesh::IndexList& holes = {}) {
    Mesh m("m", vertices, faces, holes);
    m.updateFaceNormals();
    return m;
}

// Twice the signed area vector of a triangle, in double.
inline util::Vector3<double> doubleAreaVector(const V3& a, const V3& b, const V3& c) {
    const util::Vector3<double> u(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    const util::Vector3<double> v(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    return util::Vector3<double>::cross(u, v);
}

inline double triangleArea(const V3& a, const V3& b, const V3& c) {
    return doubleAreaVector(a, b, c).length() / 2;
}

// Total area of a mesh of triangles.
inline double totalArea(const Mesh& m) {
    double area = 0.0;
    for (const Mesh::Polygon& f : m.faces)
        area += triangleArea(m.vertices[f.vertexIndices[0]], m.vertices[f.vertexIndices[1]],
                             m.vertices[f.vertexIndices[2]]);
    return area;
}

inline double totalArea(const util::TriangleMesh& t) {
    double area = 0.0;
    const auto& v = *t.vertices;
    const auto& i = *t.indices;
    for (std::size_t k = 0; k + 2 < i.size(); k += 3)
        area += triangleArea(v[i[k]], v[i[k + 1]], v[i[k + 2]]);
    return area;
}

// A square of side s at (x0, z0) in the plane y = 0, facing +y or -y.
inline std::vector<V3> square(float x0, float z0, float s) {
    return {{x0, 0, z0}, {x0, 0, z0 + s}, {x0 + s, 0, z0 + s}, {x0 + s, 0, z0}};
}

// Number of gluTessBeginPolygon calls so far (counted by the test executable).
int tessellatedPolygonCount();

} // namespace tritest
