// Trim planes of a component-split face: one plane along each edge shared with a neighbouring
// face, bisecting the two faces; at the reflex corners of a concave face the planes are limited
// and cut against their neighbours.
#include "shape/Shape.h"

#include "moxx/LogFormatter.h"
#include "util/mesh/GeometricPrimitives.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/TrimPlane.h"

using util::Matrix;
using util::Mesh;
using util::Vector3;

namespace {

using V = Vector3<float>;

V normalized(V v) {
    v.normalize();
    return v;
}

// Whether the transformed corners other than the edge's own lie on both sides of the plane.
bool cornersStraddle(const util::TrimPlane& plane, const Mesh& mesh, const Mesh::Polygon& polygon, std::size_t edge,
                     const Matrix<float>& k) {
    const Mesh::Polygon& quad = plane.faces.front();
    const V& point = plane.vertices[quad.vertexIndices.front()];
    const std::size_t n = polygon.vertexIndices.size();
    bool haveReference = false;
    float reference = 0.f;
    for (std::size_t j = 0; j < n; ++j) {
        if (j == edge || j == (edge + 1) % n)
            continue;
        const float d = V::dot(quad.normal, k.transformPoint(mesh.vertices[polygon.vertexIndices[j]]) - point);
        if (!haveReference) {
            reference = d;
            haveReference = true;
        } else if ((reference <= 0.f && d > 0.f) || (reference >= 0.f && d < 0.f)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::shared_ptr<util::TrimPlane> Shape::makeEdgeTrimPlane(const Mesh& mesh, std::size_t faceIndex, std::uint32_t vs,
                                                          std::uint32_t ve, const Matrix<float>& k, float size,
                                                          util::MeshConnectivityCache& connectivityCache) {
    std::uint32_t neighbour = 0;
    // A boundary edge has no trim plane.
    if (!util::MeshConnectivity::findNeighbourFace(mesh, static_cast<std::uint32_t>(faceIndex), vs, ve,
                                                   connectivityCache, neighbour))
        return nullptr;
    const V s = k.transformPoint(mesh.vertices[vs]), e = k.transformPoint(mesh.vertices[ve]);
    const Matrix<float> cofactors = k.cofactorMatrix();
    const V a = normalized(cofactors.transformDirection(mesh.faces[faceIndex].normal));
    const V b = normalized(cofactors.transformDirection(mesh.faces[neighbour].normal));
    const float angle = V::angle(a, b) * 57.29578f;
    // Faces folded onto each other.
    if ((angle < 0.01f || angle > 179.99f) && V::dot(a, b) < 0.f)
        return nullptr;
    const V bisector = normalized(a + b);
    V along = s - e;
    const float length = along.length();
    along = length > 1e-25f ? along * (1.f / length) : V(0.f, 1.f, 0.f);
    const Mesh::VertexList quad{e - bisector * size - along * size, s - bisector * size + along * size,
                                s + bisector * size + along * size, e + bisector * size - along * size};
    return std::make_shared<util::TrimPlane>(e, s, quad, Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}),
                                             util::makeDefaultMeshMaterial());
}

Shape::TrimPlanes Shape::makeFaceTrimPlanes(const Mesh& mesh, const Mesh::Polygon& polygon, std::size_t polygonIndex,
                                            const Matrix<float>& newPivot, const Matrix<float>& m, float size,
                                            util::MeshConnectivityCache& connectivityCache) {
    Matrix<float> k;
    newPivot.invert(k);
    k *= m;
    const Mesh::IndexList& corners = polygon.vertexIndices;
    const std::size_t n = corners.size();
    std::vector<std::shared_ptr<util::TrimPlane>> planes(n);
    for (std::size_t i = 0; i < n; ++i)
        planes[i] = makeEdgeTrimPlane(mesh, polygonIndex, corners[i], corners[(i + 1) % n], k, size, connectivityCache);

    if (mesh.isFaceConcave(polygon)) {
        for (std::size_t i = 0; i < n; ++i)
            if (planes[i] && cornersStraddle(*planes[i], mesh, polygon, i, k))
                planes[i]->limited = true;
        // Each limited plane is cut by the plane before it and the plane after it, in edge
        // order; a plane dropped here no longer counts as a neighbour.
        for (std::size_t j = 0; j < n; ++j) {
            if (!planes[j] || !planes[j]->limited)
                continue;
            const std::size_t previous = (j + n - 1) % n, next = (j + 1) % n;
            const std::pair<std::size_t, std::size_t> sides[2] = {{previous, j}, {next, next}};
            bool dropped = false;
            for (const auto& [neighbour, corner] : sides) {
                const std::shared_ptr<util::TrimPlane>& other = planes[neighbour];
                if (!other || !other->limited)
                    continue;
                planes[j]->cutByFacePlane(0, *other, 0, util::isReflexCorner(mesh.vertices, polygon, corner));
                if (planes[j]->faces.front().vertexIndices.size() < 3) {
                    moxx::LogDebug("Some trim planes could not be generated!");
                    planes[j].reset();
                    dropped = true;
                    break;
                }
            }
            if (!dropped && !planes[previous] && !planes[next])
                planes[j]->limited = false;
        }
    }

    TrimPlanes result;
    for (std::shared_ptr<util::TrimPlane>& plane : planes)
        if (plane)
            result.push_back(std::move(plane));
    return result;
}
