#pragma once

#include "../mesh/MeshTestSupport.h"
#include "util/mesh/Triangulator.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>

namespace meshops {

using namespace meshtest;
using SurfaceMesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;

// The mesh triangulated by our triangulator as a CGAL surface mesh; false when a triangle cannot
// be added (non-manifold or inconsistently wound).
inline bool toSurfaceMesh(const Mesh& mesh, SurfaceMesh& out) {
    util::Triangulator t;
    auto triangles = t.createTriangulatedMesh(mesh);
    std::vector<SurfaceMesh::Vertex_index> vertices;
    for (const V3& v : triangles->vertices)
        vertices.push_back(out.add_vertex({v.x, v.y, v.z}));
    for (const Mesh::Polygon& f : triangles->faces) {
        const auto& c = f.vertexIndices;
        if (out.add_face(vertices[c[0]], vertices[c[1]], vertices[c[2]]) == SurfaceMesh::null_face())
            return false;
    }
    return true;
}

// Surface area as CGAL measures it on our triangulation (holes left open).
inline double cgalArea(const Mesh& mesh) {
    SurfaceMesh sm;
    if (!toSurfaceMesh(mesh, sm))
        return -1.0;
    return CGAL::Polygon_mesh_processing::area(sm);
}

// The corner positions of a face, in order.
inline std::vector<V3> positionsOf(const Mesh& m, const Mesh::Polygon& f) {
    std::vector<V3> out;
    for (std::uint32_t v : f.vertexIndices)
        out.push_back(m.vertices[v]);
    return out;
}

inline bool hasVertexAt(const Mesh& m, const V3& p) {
    return std::find(m.vertices.begin(), m.vertices.end(), p) != m.vertices.end();
}

} // namespace meshops
