#pragma once

// Closed and open meshes, placements and triangle meshes for the occlusion tests.

#include "occlusion/Occluder.h"
#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/TriangleMesh.h"
#include "util/mesh/Triangulator.h"

#include <memory>
#include <vector>

namespace occltest {

using V = util::Vector3<float>;

// The closed box [min, max] of 6 outward quads.
inline std::unique_ptr<util::Mesh> box(const V& lo = {0, 0, 0}, const V& hi = {1, 1, 1}) {
    util::Mesh::VertexList v = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    util::Mesh::PolygonList f;
    for (const util::Mesh::IndexList& q : std::vector<util::Mesh::IndexList>{
             {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}})
        f.emplace_back(q);
    auto mesh = std::make_unique<util::Mesh>("box", v, f);
    return mesh;
}

// A closed tetrahedron of 4 triangles.
inline std::unique_ptr<util::Mesh> tetrahedron() {
    util::Mesh::VertexList v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    util::Mesh::PolygonList f;
    for (const util::Mesh::IndexList& t :
         std::vector<util::Mesh::IndexList>{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}})
        f.emplace_back(t);
    return std::make_unique<util::Mesh>("tetrahedron", v, f);
}

// One quad in y = 0 over [0, 1] x [0, 1].
inline std::unique_ptr<util::Mesh> quad() {
    util::Mesh::VertexList v = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    return std::make_unique<util::Mesh>("quad", v, util::Mesh::PolygonList{util::Mesh::Polygon({0, 3, 2, 1})});
}

inline util::Matrix<float> translation(float x, float y, float z) {
    util::Matrix<float> m;
    m.translate(x, y, z);
    return m;
}

inline util::Matrix<float> scaling(float x, float y, float z) {
    util::Matrix<float> m;
    m[0] = x, m[5] = y, m[10] = z;
    return m;
}

// The triangle mesh of a mesh placed by m, as the builtins make their query meshes.
inline std::unique_ptr<util::TriangleMesh> queryMesh(const util::Mesh& mesh,
                                                     const util::Matrix<float>& m = util::Matrix<float>()) {
    static thread_local util::Triangulator triangulator;
    util::Mesh::VertexList placed;
    for (const V& p : mesh.vertices)
        placed.push_back(m.transformPoint(p));
    return triangulator.createTriangleMesh(mesh, placed, 2);
}

} // namespace occltest
