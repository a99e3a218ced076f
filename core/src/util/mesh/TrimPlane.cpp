#include "util/mesh/TrimPlane.h"

#include <cmath>

namespace util {

TrimPlane::TrimPlane(const Vector3<float>& edgeStart, const Vector3<float>& edgeEnd, const VertexList& vertices,
                     const Polygon& polygon, const Material& material)
    : Mesh(vertices, polygon, material), edgeStart(edgeStart), edgeEnd(edgeEnd) {
    computeFaceNormal(this->vertices, &faces[0], faces[0].normal);
    classifyOrientation();
}

TrimPlane::TrimPlane(const TrimPlane& plane, const Matrix<float>& m)
    : Mesh(plane, m), edgeStart(m.transformPoint(plane.edgeStart)), edgeEnd(m.transformPoint(plane.edgeEnd)),
      limited(plane.limited) {
    classifyOrientation();
}

TrimPlane::~TrimPlane() = default;

std::unique_ptr<Mesh> TrimPlane::createTransformed(const Matrix<float>& m) const {
    return std::make_unique<TrimPlane>(*this, m);
}

void TrimPlane::classifyOrientation() {
    const float dy = std::fabs(edgeStart.y - edgeEnd.y);
    bool isHorizontal;
    if (dy < 1e-8f) {
        isHorizontal = true;
    } else {
        const float dz = edgeStart.z - edgeEnd.z, dx = edgeStart.x - edgeEnd.x;
        const float h = std::sqrt(dz * dz + dx * dx);
        if (static_cast<double>(h) <= 1e-8)
            isHorizontal = false;
        else
            isHorizontal = std::atan(static_cast<double>(h / dy)) * 57.295780181884766 >= 50.0;
    }
    horizontal = isHorizontal;
    vertical = !isHorizontal;
}

Plane planeThroughVertices(const Mesh::VertexList& vertices) {
    Plane plane;
    Mesh::computeFaceNormal(vertices, nullptr, plane.normal);
    plane.d = vertices.empty() ? 0.f : -Vector3<float>::dot(plane.normal, vertices.front());
    return plane;
}

} // namespace util
