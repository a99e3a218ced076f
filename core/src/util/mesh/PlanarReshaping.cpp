// Reshaping of a mesh in the plane of its first face (flattening) and the separation of its faces.
#include "util/mesh/PlanarReshaping.h"

#include "util/mesh/FaceFrames.h"

#include <algorithm>
#include <cmath>

namespace util {

const Matrix<float>& zToYRotation() {
    static const Matrix<float> rotation = [] {
        const float c = std::cos(-1.5707963267948966f);
        Matrix<float> m;
        m(1, 1) = c;
        m(1, 2) = 1.f;
        m(2, 1) = -1.f;
        m(2, 2) = c;
        return m;
    }();
    return rotation;
}

// The face frame followed by zToYRotation turns the source so that y measures height along the
// normal of face 0. Flattening is then only a matter of giving every vertex the same y and
// rotating back.
std::unique_ptr<Mesh> flattenMesh(const Mesh& source) {
    Matrix<float> frame;
    makeFaceFrame(frame, source, 0);
    Matrix<float> m;
    Matrix<float>::multiply(m, zToYRotation(), frame);
    Mesh::VertexList plane;
    plane.reserve(source.vertices.size());
    float sum = 0.f;
    for (const Vector3<float>& v : source.vertices) {
        plane.push_back(m.transformPoint(v));
        sum += plane.back().y;
    }
    // Vertices at heights 1, 2 and 6 all end up at 3.
    const float height = sum / static_cast<float>(plane.size());
    // The transpose serves as the inverse, which holds only while m is a pure rotation, without
    // scale or translation.
    Matrix<float> back;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            back(r, c) = m(c, r);
    // x and z stay as they are, so each vertex moves only along the normal.
    for (Vector3<float>& p : plane) {
        p.y = height;
        p = back.transformPoint(p);
    }
    auto out = std::make_unique<Mesh>("flattened", plane, source.normals, source.uvSets, source.faces,
                                      source.material, source.holes);
    // The normals copied with the faces describe the shape before the move.
    out->updateFaceNormals();
    return out;
}

std::unique_ptr<Mesh> separateFaces(const Mesh& source, float fraction) {
    const AABB<float>& box = source.getBoundingBox();
    float r = 0.f;
    // Measured from the origin, not from the box's center: bounds from -2 to 3 give r = 3, and a
    // fraction of 0.01 gives d = 0.03.
    for (int a = 0; a < 3; ++a)
        r = std::max({r, std::fabs(box.min[a]), std::fabs(box.max[a])});
    const float d = r * fraction;
    Mesh::VertexList vertices;
    // The copy receives the new indices while the original ones are still read from the source.
    Mesh::PolygonList faces = source.faces;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Mesh::Polygon& face = source.faces[f];
        const std::size_t n = face.vertexIndices.size();
        for (std::size_t j = 0; j < n; ++j) {
            Vector3<float> arriving, leaving;
            // The edge before corner 0 is the last one: (0 + n - 1) % n = n - 1.
            faceEdgeInwardNormal(arriving, source.vertices, face, (j + n - 1) % n);
            faceEdgeInwardNormal(leaving, source.vertices, face, j);
            Vector3<float> bisector = arriving + leaving;
            bisector.normalize();
            // The index must be taken before the push, while the size is still the new vertex's
            // position.
            faces[f].vertexIndices[j] = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(source.vertices[face.vertexIndices[j]] + bisector * d);
        }
    }
    return std::make_unique<Mesh>("separated", vertices, source.normals, source.uvSets, faces, source.material,
                                  source.holes);
}

} // namespace util
