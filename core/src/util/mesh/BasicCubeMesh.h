#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

namespace util {

// The unit cube [0, 1]^3: vertices (0,0,0), (1,0,0), (1,0,1), (0,0,1), (0,1,0), (1,1,0),
// (1,1,1), (0,1,1) and six outward quads.
struct UnitCubeTemplate {
    Mesh::VertexList vertices;
    Mesh::PolygonList faces;
};
const UnitCubeTemplate& unitCubeTemplate();

// A unit cube whose vertices can be reset to any affine image of the template.
class BasicCubeMesh : public Mesh {
public:
    BasicCubeMesh();
    ~BasicCubeMesh() override;

    // Vertex i becomes m applied to template vertex i; face normals are left as they are.
    void setTransform(const Matrix<float>& m);
    // Vertex i becomes template vertex i scaled by size plus minimum: the axis-aligned box
    // (DecorationGeometry.cpp).
    void setBox(const Vector3<float>& minimum, const Vector3<float>& size);
};

} // namespace util
