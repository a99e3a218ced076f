#pragma once

// Small meshes for the component tests: cubes with shared and with separate corners, a face with
// a hole, roofs, polylines.

#include "builtins/comp/Component.h"
#include "util/mesh/Mesh.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace comptest {

using util::Mesh;
using V3 = util::Vector3<float>;

inline Mesh::Polygon face(Mesh::IndexList corners) {
    return Mesh::Polygon(corners);
}

inline std::unique_ptr<Mesh> faceMesh(Mesh::VertexList vertices, Mesh::PolygonList faces, Mesh::IndexList holes = {}) {
    auto m = std::make_unique<Mesh>("m", vertices, faces, holes);
    m->updateFaceNormals();
    return m;
}

// Unit cube, outward counter-clockwise faces over eight shared corners.
inline std::unique_ptr<Mesh> cube8() {
    return faceMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {face({0, 3, 2, 1}), face({4, 5, 6, 7}), face({0, 1, 5, 4}), face({3, 7, 6, 2}), face({0, 4, 7, 3}),
                     face({1, 2, 6, 5})});
}

// The same cube with four corners of its own per face.
inline std::unique_ptr<Mesh> cube24() {
    const std::unique_ptr<Mesh> shared = cube8();
    Mesh::VertexList vertices;
    Mesh::PolygonList faces;
    for (const Mesh::Polygon& f : shared->faces) {
        Mesh::IndexList corners;
        for (std::uint32_t v : f.vertexIndices) {
            corners.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(shared->vertices[v]);
        }
        faces.push_back(face(corners));
    }
    return faceMesh(vertices, faces);
}

// A unit quad in the xz plane facing +y.
inline std::unique_ptr<Mesh> quad() {
    return faceMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
}

// A 4 x 4 quad facing +y with a 2 x 2 hole (a face of reversed winding attached by the table).
inline std::unique_ptr<Mesh> quadWithHole() {
    return faceMesh({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}},
                    {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
}

// Gable roof of two 45-degree slopes over [0, 4] x [0, 2] (x, z), ridge along x at height 1
// above z = 1; no gable walls.
inline std::unique_ptr<Mesh> gableRoof() {
    return faceMesh({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}, {0, 1, 1}, {4, 1, 1}},
                    {face({0, 4, 5, 1}), face({2, 5, 4, 3})});
}

// Hip roof over [0, 4] x [0, 2]: ridge from (1, 1, 1) to (3, 1, 1), two trapezoids and two
// triangles.
inline std::unique_ptr<Mesh> hipRoof() {
    return faceMesh({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {0, 0, 2}, {1, 1, 1}, {3, 1, 1}},
                    {face({0, 4, 5, 1}), face({2, 5, 4, 3}), face({0, 3, 4}), face({1, 5, 2})});
}

// Two slopes falling from height 1 at z = 0 and z = 2 to a gutter at height 0 along z = 1: the
// gutter is a concave inside edge.
inline std::unique_ptr<Mesh> valleyRoof() {
    return faceMesh({{0, 1, 0}, {4, 1, 0}, {4, 0, 1}, {0, 0, 1}, {4, 1, 2}, {0, 1, 2}},
                    {face({0, 3, 2, 1}), face({3, 5, 4, 2})});
}

// The undirected vertex pair of a two-corner polygon.
inline std::pair<std::uint32_t, std::uint32_t> pairOf(const Mesh::Polygon& p) {
    const std::uint32_t a = p.vertexIndices.at(0), b = p.vertexIndices.at(1);
    return {std::min(a, b), std::max(a, b)};
}

inline const SingleComponent& single(const ComponentList& list, std::size_t i) {
    return static_cast<const SingleComponent&>(*list.at(i));
}

} // namespace comptest
