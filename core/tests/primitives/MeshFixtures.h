#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include <cmath>
#include <initializer_list>

namespace meshfix {

using util::Matrix;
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

// The box [0, sx] x [0, sy] x [0, sz] with outward faces: bottom, top, then the four sides.
inline Mesh box(float sx = 1, float sy = 1, float sz = 1) {
    Mesh::VertexList v{{0, 0, 0},  {sx, 0, 0},  {sx, 0, sz},  {0, 0, sz},
                       {0, sy, 0}, {sx, sy, 0}, {sx, sy, sz}, {0, sy, sz}};
    return meshOf(v, {face({0, 1, 2, 3}), face({7, 6, 5, 4}), face({3, 2, 6, 7}), face({2, 1, 5, 6}),
                      face({1, 0, 4, 5}), face({0, 3, 7, 4})});
}

// Rotation about one axis (0 x, 1 y, 2 z) by an angle in degrees.
inline Matrix<float> rotation(int axis, float degrees) {
    const float a = degrees * 0.017453292f;
    Matrix<float> r;
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r(i, i) = std::cos(a);
    r(j, j) = std::cos(a);
    r(i, j) = -std::sin(a);
    r(j, i) = std::sin(a);
    return r;
}

inline Matrix<float> translation(float x, float y, float z) {
    Matrix<float> m;
    m.translate(x, y, z);
    return m;
}

inline Matrix<float> scale(float x, float y, float z) {
    Matrix<float> m;
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

} // namespace meshfix
