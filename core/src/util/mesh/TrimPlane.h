#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include <array>
#include <memory>
#include <mutex>

namespace util {

// The one-face plane a shape carries to cut its geometry, with the edge of the source geometry
// it was made along and its class: horizontal or vertical (exactly one is set), and limited when
// the edge bounds it.
//
// A component split makes one per shared edge of every piece, and most are never trimmed with,
// so a plane is a light record of its four corners and normal; its mesh is built on first use.
// A plane whose face was cut, or that was made from a mesh, keeps that mesh instead.
class TrimPlane {
public:
    using Corners = std::array<Vector3<float>, 4>;

    // The quad of the four corners, in order; its normal is computed and the plane classified.
    TrimPlane(const Vector3<float>& edgeStart, const Vector3<float>& edgeEnd, const Corners& corners);
    // The plane of one polygon over the vertices, with the polygon's normal computed.
    TrimPlane(const Vector3<float>& edgeStart, const Vector3<float>& edgeEnd, const Mesh::VertexList& vertices,
              const Mesh::Polygon& polygon, const Material& material);
    // The plane moved by m, edge end points included, classified again; `limited` is kept.
    TrimPlane(const TrimPlane& plane, const Matrix<float>& m);
    TrimPlane(const TrimPlane& other);
    TrimPlane& operator=(const TrimPlane&) = delete;
    ~TrimPlane();

    // The unit normal of the plane's face and a point on it (its first corner).
    const Vector3<float>& normal() const;
    const Vector3<float>& point() const;

    // The plane's one-face mesh; several threads may ask for it at once.
    const Mesh& mesh() const;
    // The mesh to cut while the plane is still being made and not yet shared.
    Mesh& editableMesh();

    // Nearly level edges and edges tilted 50 degrees or more from the vertical make the plane
    // horizontal, steeper edges vertical.
    void classifyOrientation();

    Vector3<float> edgeStart;
    Vector3<float> edgeEnd;
    bool horizontal = false;
    bool vertical = false;
    bool limited = false;

private:
    std::unique_ptr<Mesh> buildQuad() const;

    Corners corners{};
    Vector3<float> faceNormal{0.f, 1.f, 0.f};
    std::unique_ptr<Mesh> ownMesh; // set when the face is not the record's quad
    mutable std::once_flag quadBuilt;
    mutable std::unique_ptr<Mesh> quad;
};

// The plane (normal, d) through the vertices: Newell's normal over all of them and
// d = -(normal . first vertex).
Plane planeThroughVertices(const Mesh::VertexList& vertices);

} // namespace util
