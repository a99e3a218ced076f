#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include <memory>

namespace util {

// The one-face plane a shape carries to cut its geometry, with the edge of the source geometry
// it was made along and its class: horizontal or vertical (exactly one is set), and limited when
// the edge bounds it.
class TrimPlane : public Mesh {
public:
    // The plane's face normal is computed from its vertices and the plane is classified;
    // `limited` starts false.
    TrimPlane(const Vector3<float>& edgeStart, const Vector3<float>& edgeEnd, const VertexList& vertices,
              const Polygon& polygon, const Material& material);
    // The plane moved by m, edge end points included, classified again; `limited` is kept.
    TrimPlane(const TrimPlane& plane, const Matrix<float>& m);
    TrimPlane(const TrimPlane&) = default;
    ~TrimPlane() override;

    // A transformed copy that is again a TrimPlane.
    std::unique_ptr<Mesh> createTransformed(const Matrix<float>& m) const override;

    // Nearly level edges and edges tilted 50 degrees or more from the vertical make the plane
    // horizontal, steeper edges vertical.
    void classifyOrientation();

    Vector3<float> edgeStart;
    Vector3<float> edgeEnd;
    bool horizontal = false;
    bool vertical = false;
    bool limited = false;
};

// The plane (normal, d) through the vertices: Newell's normal over all of them and
// d = -(normal . first vertex).
Plane planeThroughVertices(const Mesh::VertexList& vertices);

} // namespace util
