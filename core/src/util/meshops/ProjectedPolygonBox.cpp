// Search boxes of the hole check: polygons and their edges flattened along one axis.
#include "util/meshops/ProjectedPolygonBox.h"

namespace util {

void extendProjectedPolygonBox(AABB<float>& box, const Mesh::VertexList& vertices, const Mesh::Polygon& polygon,
                               int droppedAxis) {
    for (std::uint32_t v : polygon.vertexIndices) {
        Vector3<float> p = vertices[v];
        p[droppedAxis] = 0.f;
        box.add(p);
    }
    // The empty box stays empty: +-3.4028235e38 -+ 8e-4 rounds back to itself.
    for (int a = 0; a < 3; ++a) {
        box.min[a] -= PROJECTED_BOX_MARGIN;
        box.max[a] += PROJECTED_BOX_MARGIN;
    }
}

void addProjectedPolygonEdges(EdgeBoxOctree& octree, const Mesh::VertexList& vertices, const Mesh::Polygon& polygon,
                              int droppedAxis) {
    const std::size_t n = polygon.vertexIndices.size();
    if (n == 0)
        return;
    Mesh::Polygon edge(Mesh::IndexList(2, 0));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = polygon.vertexIndices[i];
        const std::uint32_t b = polygon.vertexIndices[(i + 1) % n];
        edge.vertexIndices[0] = a;
        edge.vertexIndices[1] = b;
        AABB<float> box;
        extendProjectedPolygonBox(box, vertices, edge, droppedAxis);
        octree.insert(box, {a, b});
    }
}

} // namespace util
