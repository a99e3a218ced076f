#include "util/mesh/TrimPlane.h"

#include "util/mesh/MeshMaterial.h"

#include <cmath>

namespace util {

TrimPlane::TrimPlane(const Vector3<float>& edgeStart, const Vector3<float>& edgeEnd, const Corners& corners)
    : edgeStart(edgeStart), edgeEnd(edgeEnd), corners(corners) {
    Mesh::computeFaceNormal(corners.data(), corners.size(), faceNormal);
    classifyOrientation();
}

TrimPlane::TrimPlane(const Vector3<float>& edgeStart, const Vector3<float>& edgeEnd, const Mesh::VertexList& vertices,
                     const Mesh::Polygon& polygon, const Material& material)
    : edgeStart(edgeStart), edgeEnd(edgeEnd), ownMesh(std::make_unique<Mesh>(vertices, polygon, material)) {
    Mesh::computeFaceNormal(ownMesh->vertices, &ownMesh->faces[0], ownMesh->faces[0].normal);
    classifyOrientation();
}

TrimPlane::TrimPlane(const TrimPlane& plane, const Matrix<float>& m)
    : edgeStart(m.transformPoint(plane.edgeStart)), edgeEnd(m.transformPoint(plane.edgeEnd)), limited(plane.limited) {
    if (plane.ownMesh) {
        ownMesh = std::make_unique<Mesh>(*plane.ownMesh, m);
    } else {
        // As a moved mesh does: corners moved, the face normal recomputed from them.
        for (std::size_t i = 0; i < corners.size(); ++i)
            corners[i] = m.transformPoint(plane.corners[i]);
        Mesh::computeFaceNormal(corners.data(), corners.size(), faceNormal);
    }
    classifyOrientation();
}

TrimPlane::TrimPlane(const TrimPlane& other)
    : edgeStart(other.edgeStart), edgeEnd(other.edgeEnd), horizontal(other.horizontal), vertical(other.vertical),
      limited(other.limited), corners(other.corners), faceNormal(other.faceNormal),
      ownMesh(other.ownMesh ? std::make_unique<Mesh>(*other.ownMesh) : nullptr) {}

TrimPlane::~TrimPlane() = default;

const Vector3<float>& TrimPlane::normal() const {
    return ownMesh ? ownMesh->faces.front().normal : faceNormal;
}

const Vector3<float>& TrimPlane::point() const {
    return ownMesh ? ownMesh->vertices[ownMesh->faces.front().vertexIndices.front()] : corners.front();
}

std::unique_ptr<Mesh> TrimPlane::buildQuad() const {
    auto mesh = std::make_unique<Mesh>(Mesh::VertexList(corners.begin(), corners.end()),
                                       Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}), makeDefaultMeshMaterial());
    mesh->faces[0].normal = faceNormal;
    return mesh;
}

const Mesh& TrimPlane::mesh() const {
    if (ownMesh)
        return *ownMesh;
    std::call_once(quadBuilt, [this] { quad = buildQuad(); });
    return *quad;
}

Mesh& TrimPlane::editableMesh() {
    if (!ownMesh)
        ownMesh = buildQuad();
    return *ownMesh;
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
