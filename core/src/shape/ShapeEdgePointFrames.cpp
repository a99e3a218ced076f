// Pivot and scope on an edge, on a single point, and the frame of a normal.
#include "shape/Shape.h"

#include "util/math/AxisFrames.h"
#include "util/math/EulerAngles.h"

using util::Matrix;
using util::Vector3;

namespace {

using V = Vector3<float>;

V normalized(V v) {
    v.normalize();
    return v;
}

// v made perpendicular to the unit vector n.
V perpendicular(const V& v, const V& n) {
    return v - n * V::dot(v, n);
}

} // namespace

// Lays the x axis along the edge's first two vertices; convention 1 turns y towards the normal,
// convention 2 turns z. The members are written only after the checks pass, so a false return
// leaves the shape as it was.
bool Shape::setScopeFromEdge(const util::Mesh::VertexList& vertices, const Matrix<float>& m,
                             const util::Mesh::Polygon& edge, int convention) {
    if (edge.vertexIndices.size() < 2 || (convention != 1 && convention != 2))
        return false;
    const V& start = vertices[edge.vertexIndices[0]];
    const V d = m.transformDirection(vertices[edge.vertexIndices[1]] - start);
    const float length = d.length();
    if (length <= 1e-25f)
        return false;
    const V x = d * (1.f / length);
    // Only the direction of the transformed normal matters.
    const V normal = m.cofactorMatrix().transformDirection(edge.normal);
    // For an edge from (0,0,0) to (3,4,0) with normal (0,0,1) and an identity m, x is (0.6,0.8,0);
    // convention 1 gives y = (0,0,1), z = (0.8,-0.6,0), convention 2 gives y = (-0.8,0.6,0), z =
    // (0,0,1).
    V y, z;
    if (convention == 1) {
        z = normalized(V::cross(x, normal));
        y = normalized(V::cross(z, x));
    } else {
        y = normalized(V::cross(normal, x));
        z = normalized(V::cross(x, y));
    }
    pivotOrientation = util::axesToEulerAngles(x, y, z);
    pivotPosition = m.transformPoint(start);
    scopeSize = {length, 0.f, 0.f};
    scopeTranslation = {0.f, 0.f, 0.f};
    scopeRotation = {0.f, 0.f, 0.f};
    return true;
}

// Puts the normal on y (convention 1) or z (convention 2), with a scope of zero size at the point.
// The current pivot, if used, settles the turn about the normal.
bool Shape::setScopeFromPoint(const util::Mesh::VertexList& vertices, const Matrix<float>& m,
                              const util::Mesh::Polygon& point, bool useCurrentPivot, int convention) {
    if (point.vertexIndices.empty())
        return false;
    const V nn = normalized(m.cofactorMatrix().transformDirection(point.normal));
    V x, y, z;
    if (useCurrentPivot) {
        if (convention != 1 && convention != 2)
            return false;
        const Matrix<float> pivot = Matrix<float>::makeRotation(pivotOrientation);
        V r = perpendicular(pivot.transformDirection({1.f, 0.f, 0.f}), nn);
        const float length = r.length();
        if (length > 1e-25f)
            r = r * (1.f / length);
        // By now r has unit length or is practically zero; zero means the pivot's x axis runs
        // along the normal, so another pivot axis has to fix the turn.
        if (r.length() > 8e-4f) {
            x = r;
            if (convention == 1) {
                y = nn;
                z = V::cross(x, nn);
            } else {
                y = V::cross(nn, x);
                z = nn;
            }
        } else if (convention == 1) {
            z = normalized(perpendicular(pivot.transformDirection({0.f, 0.f, 1.f}), nn));
            y = nn;
            x = V::cross(nn, z);
        } else {
            y = normalized(perpendicular(pivot.transformDirection({0.f, 1.f, 0.f}), nn));
            z = nn;
            x = V::cross(y, nn);
        }
    } else {
        if (convention != 2)
            return false;
        z = nn;
        // The cross product below vanishes if the reference is parallel to the normal, hence the
        // switch to y near the x axis. A normal of (0,0,1) gives x = (0,1,0) and y = (-1,0,0).
        const V reference = std::fabs(nn.x) > 0.999999f ? V(0.f, 1.f, 0.f) : V(1.f, 0.f, 0.f);
        x = normalized(V::cross(nn, reference));
        y = normalized(V::cross(nn, x));
    }
    pivotOrientation = util::axesToEulerAngles(x, y, z);
    pivotPosition = m.transformPoint(vertices[point.vertexIndices[0]]);
    scopeSize = {0.f, 0.f, 0.f};
    scopeTranslation = {0.f, 0.f, 0.f};
    scopeRotation = {0.f, 0.f, 0.f};
    return true;
}

// The normal must have unit length, as it becomes the y axis unchanged. The x axis stays as near
// the scope's x axis as the normal allows.
void Shape::buildFrameFromNormal(const V& normal, V& outAngles, Matrix<float>* outMatrix) const {
    const Matrix<float> r = Matrix<float>::makeRotation(scopeRotation);
    V reference = perpendicular(r.transformDirection({1.f, 0.f, 0.f}), normal);
    if (reference.length() < 8e-4f)
        reference = perpendicular(r.transformDirection({0.f, 1.f, 0.f}), normal);
    util::AxisFrame frame;
    frame.x = reference * (1.f / reference.length());
    frame.y = normal;
    frame.z = V::cross(frame.x, normal);
    outAngles = util::axesToEulerAngles(frame.x, frame.y, frame.z);
    if (outMatrix != nullptr) {
        Matrix<float> m;
        // The rotation applies first, then the scope translation.
        m.translate(scopeTranslation);
        m *= util::matrixFromAxes(frame);
        *outMatrix = m;
    }
}
