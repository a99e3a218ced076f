#pragma once

#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Material.h"
#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include <cmath>
#include <vector>

namespace meshtest {

using util::Matrix;
using util::Mesh;
using V3 = util::Vector3<float>;

// A material that differs from the defaults in its diffuse red value.
inline util::Material coloured(double red) {
    util::Material m(util::Shader::getEmptyShader());
    m.setFloatArrayItem(util::coreShaderKeyIndexTable[8], 0, red);
    return m;
}

inline Matrix<float> scale(float x, float y, float z) {
    Matrix<float> m;
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

inline Matrix<float> translation(float x, float y, float z) {
    Matrix<float> m;
    m.translate(x, y, z);
    return m;
}

// Rotation about x, then y, then z (R = Rz * Ry * Rx), angles in radians.
inline Matrix<float> rotation(float ax, float ay, float az) {
    auto about = [](int axis, float angle) {
        Matrix<float> r;
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        r(i, i) = std::cos(angle);
        r(j, j) = std::cos(angle);
        r(i, j) = -std::sin(angle);
        r(j, i) = std::sin(angle);
        return r;
    };
    Matrix<float> m;
    Matrix<float>::multiply(m, about(1, ay), about(0, ax));
    Matrix<float>::multiply(m, about(2, az), m);
    return m;
}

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

// The unit cube [0, 1]^3 with outward faces.
inline Mesh cube() {
    Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    return meshOf(v, {face({0, 1, 2, 3}), face({7, 6, 5, 4}), face({3, 2, 6, 7}), face({2, 1, 5, 6}),
                      face({1, 0, 4, 5}), face({0, 3, 7, 4})});
}

// A flat n x n grid of vertices in the plane z = 0 with (n - 1)^2 counter-clockwise quads.
inline Mesh grid(std::uint32_t n, float spacing = 1.f) {
    Mesh::VertexList v;
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x)
            v.push_back({x * spacing, y * spacing, 0.f});
    Mesh::PolygonList f;
    for (std::uint32_t y = 0; y + 1 < n; ++y)
        for (std::uint32_t x = 0; x + 1 < n; ++x)
            f.push_back(face({y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x}));
    return meshOf(v, f);
}

} // namespace meshtest
