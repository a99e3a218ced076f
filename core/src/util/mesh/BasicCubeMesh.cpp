/*
 * Builds one shared unit cube on first use and gives each BasicCubeMesh its own copy, whose
 * positions setTransform recomputes from the template, so that repeated calls don't accumulate.
 */
#include "util/mesh/BasicCubeMesh.h"

namespace util {

const UnitCubeTemplate& unitCubeTemplate() {
    static const UnitCubeTemplate cube = [] {
        UnitCubeTemplate t;
        t.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
        const Mesh::IndexList quads[] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7},
                                         {2, 1, 5, 6}, {1, 0, 4, 5}, {0, 3, 7, 4}};
        for (const Mesh::IndexList& q : quads) {
            Mesh::Polygon f(q);
            // The corner order fixes the normal's direction: quad 0, 1, 2, 3 lies at y = 0 and
            // faces (0, -1, 0).
            Mesh::computeFaceNormal(t.vertices, &f, f.normal);
            t.faces.push_back(std::move(f));
        }
        return t;
    }();
    return cube;
}

BasicCubeMesh::BasicCubeMesh() : Mesh("", unitCubeTemplate().vertices, unitCubeTemplate().faces) {}

BasicCubeMesh::~BasicCubeMesh() = default;

void BasicCubeMesh::setTransform(const Matrix<float>& m) {
    const Mesh::VertexList& source = unitCubeTemplate().vertices;
    for (std::size_t i = 0; i < vertices.size() && i < source.size(); ++i)
        vertices[i] = m.transformPoint(source[i]);
    invalidateCaches();
}

} // namespace util
