// Frames of faces, edges and normals for the planar work of the polygon operations.
#include "util/mesh/FaceFrames.h"

namespace util {

namespace {

using V = Vector3<float>;

Matrix<float>& setRows(Matrix<float>& out, const V& r0, const V& r1, const V& r2) {
    // The identity supplies the fourth row and column; the loop then overwrites the whole 3x3
    // part. Three zero vectors therefore give a zero rotation, not an identity.
    out.setIdentity();
    for (int c = 0; c < 3; ++c) {
        out(0, c) = r0[c];
        out(1, c) = r1[c];
        out(2, c) = r2[c];
    }
    return out;
}

// normalize(A - (A . n) n), or of the fallback axis when that is shorter than 8e-4.
V projectAxis(const V& a, const V& fallback, const V& n) {
    // n must have unit length, otherwise the subtraction leaves a part along n. With a = X and n =
    // (1, 0, 0) nothing remains of X, so the fallback Y is projected instead and gives (0, 1, 0).
    V p = a - n * V::dot(a, n);
    if (p.length() < 8e-4f)
        p = fallback - n * V::dot(fallback, n);
    p.normalize();
    return p;
}

const V X{1.f, 0.f, 0.f}, Y{0.f, 1.f, 0.f}, Z{0.f, 0.f, 1.f};

} // namespace

Matrix<float>& makeFrameFromNormal(Matrix<float>& out, const V& n, int axis) {
    switch (axis) {
    case 0: {
        const V r0 = projectAxis(X, Y, n);
        // The operand order in the three cases keeps each frame right-handed: row 0 x row 1 = row
        // 2. For n = (0, 0, 1) this case gives the rows X, Y, Z; swapping the operands would
        // mirror the result.
        return setRows(out, r0, V::cross(n, r0), n);
    }
    case 1: {
        const V r1 = projectAxis(Y, X, n);
        return setRows(out, n, r1, V::cross(n, r1));
    }
    case 2: {
        const V r2 = projectAxis(Z, Y, n);
        return setRows(out, n, V::cross(r2, n), r2);
    }
    default:
        return setRows(out, {}, {}, {});
    }
}

Matrix<float>& makeFaceFrame(Matrix<float>& out, const Mesh& mesh, std::size_t faceIndex) {
    const Mesh::Polygon& face = mesh.faces[faceIndex];
    const std::size_t count = face.vertexIndices.size();
    const V& n = face.normal;
    // The face needs at least one corner, as the modulo divides by the corner count. The modulo
    // itself keeps a one-corner face from reading past its list.
    V e = mesh.vertices[face.vertexIndices[1 % count]] - mesh.vertices[face.vertexIndices[0]];
    e.normalize();
    V p = e - n * V::dot(e, n);
    if (p.length() < 8e-4f)
        p = Y - n * n.y;
    p = p * (1.f / p.length());
    return setRows(out, p, V::cross(n, p), n);
}

Matrix<float>& makeEdgeFrame(Matrix<float>& out, const Mesh& mesh, std::size_t faceIndex, int edge) {
    const Mesh::Polygon& face = mesh.faces[faceIndex];
    const auto count = static_cast<int>(face.vertexIndices.size());
    V d{0.f, 0.f, 0.f};
    if (count > 0) {
        int a = edge % count;
        // The C++ remainder takes the sign of its left operand: edge -1 of a face with 4 corners
        // gives -1 here and becomes 3, the closing edge.
        if (a < 0)
            a += count;
        // Y stays the direction when no edge of the face is longer than 1e-25.
        d = Y;
        for (int k = 0; k < count; ++k) {
            const int i = (a + k) % count;
            V step = mesh.vertices[face.vertexIndices[static_cast<std::size_t>((i + 1) % count)]] -
                     mesh.vertices[face.vertexIndices[static_cast<std::size_t>(i)]];
            if (step.length() > 1e-25f) {
                step.normalize();
                d = step;
                break;
            }
        }
    }
    V w = V::cross(face.normal, d);
    w.normalize();
    // The third row is built from d and w instead of taking the stored normal, so the rows stay
    // perpendicular even when that normal is slightly off the edge's perpendicular plane.
    return setRows(out, d, w, V::cross(d, w));
}

Vector3<float>& faceEdgeInwardNormal(Vector3<float>& out, const Mesh::VertexList& vertices, const Mesh::Polygon& face,
                                     std::size_t j) {
    const std::size_t n = face.vertexIndices.size();
    // Corner j + 1 wraps to 0 for the closing edge, but j itself must be below the corner count.
    // For the normal (0, 0, 1) and an edge along (1, 0, 0) the result is (0, 1, 0), the left side
    // of the edge.
    V e = vertices[face.vertexIndices[(j + 1) % n]] - vertices[face.vertexIndices[j]];
    e.normalize();
    out = V::cross(face.normal, e);
    out.normalize();
    return out;
}

} // namespace util
