// Pivot and scope on a face: the frame of the face's start edge, the face's bounding rectangle in
// that frame and its thickness along the normal.
#include "shape/Shape.h"

#include "util/math/EulerAngles.h"

#include <boost/container/small_vector.hpp>

using util::Matrix;
using util::Vector3;

bool Shape::setScopeFromFace(const util::Mesh& mesh, const Matrix<float>& m, const util::Mesh::Polygon& face,
                             std::size_t corner, int convention, float extraDepth, const Matrix<float>* cofactors) {
    const std::size_t n = face.vertexIndices.size();
    if (n < 3)
        return false;
    // Each corner placed once: the checks, the frame, the extent and the pivot all read them.
    boost::container::small_vector<Vector3<float>, 8> corners(n);
    for (std::size_t k = 0; k < n; ++k)
        corners[k] = m.transformPoint(mesh.vertices[face.vertexIndices[k]]);
    return setScopeFromCorners(corners.data(), n, m, face.normal, corner, convention, extraDepth, cofactors);
}

bool Shape::setScopeFromCorners(const Vector3<float>* corners, std::size_t n, const Matrix<float>& m,
                                const Vector3<float>& faceNormal, std::size_t corner, int convention, float extraDepth,
                                const Matrix<float>* cofactors) {
    if (n < 3)
        return false;
    // A face whose edges are all shorter than 8e-4 gives no direction to build a frame on.
    bool anyLongEdge = false;
    for (std::size_t k = 0; k < n && !anyLongEdge; ++k)
        anyLongEdge = (corners[(k + 1) % n] - corners[k]).length() >= 8e-4f;
    if (!anyLongEdge)
        return false;

    Vector3<float> e, f, cornerMin, cornerMax;
    float w = 0.f, h = 0.f;
    const Vector3<float> placedNormal = cofactors != nullptr ? cofactors->transformDirection(faceNormal)
                                                             : m.cofactorMatrix().transformDirection(faceNormal);
    util::Mesh::getFaceEdgeFrame(corners, n, placedNormal, corner % n, e, f, w, h, cornerMin, cornerMax);
    if (w < 1e-8f || h < 1e-8f)
        return false;
    Vector3<float> normal = Vector3<float>::cross(e, f);
    normal.normalize();

    float offset = 0.f, thickness = 0.f;
    util::Mesh::getFaceExtentAlong(corners, n, normal, offset, thickness);
    float depth = extraDepth + thickness;
    if (thickness < 4e-4f) {
        depth = extraDepth;
        offset = 0.f;
    }

    // Written before the convention is looked at.
    pivotPosition = corners[(convention == -1 ? corner + 1 : corner) % n];
    const Vector3<float> dMin = cornerMin - pivotPosition, dMax = cornerMax - pivotPosition;
    using V = Vector3<float>;
    Vector3<float> x, y, z;
    switch (convention) {
    case 2:
        x = e, y = f, z = normal;
        scopeSize = {w, h, depth};
        scopeTranslation = {V::dot(e, dMin), V::dot(f, dMin), offset};
        break;
    case 1:
        x = e, y = normal, z = -f;
        scopeSize = {w, depth, h};
        scopeTranslation = {V::dot(e, dMin), offset, -V::dot(f, dMin) - h};
        break;
    case -1:
        x = -e, y = -normal, z = -f;
        scopeSize = {w, depth, h};
        scopeTranslation = {-V::dot(e, dMax), -offset, -V::dot(f, dMax)};
        break;
    case -2:
        x = f, y = e, z = -normal;
        scopeSize = {h, w, depth};
        scopeTranslation = {V::dot(f, dMin), V::dot(e, dMin), -offset};
        break;
    default: return false;
    }
    scopeRotation = {0.f, 0.f, 0.f};
    pivotOrientation = util::axesToEulerAngles(x, y, z);
    return true;
}
