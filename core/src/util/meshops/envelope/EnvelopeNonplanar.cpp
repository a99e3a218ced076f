// Fitting the volume swept over a flat copy of the face back to a face whose corners do not lie in
// one plane: the bottom follows the face, everything above moves with it.
#include "util/mesh/GeometricPrimitives.h"
#include "util/mesh/PlanarFaceFrame.h"
#include "util/mesh/TriangleMesh.h"
#include "util/mesh/Triangulator.h"
#include "util/meshops/envelope/EnvelopeSteps.h"

#include <cfloat>
#include <cmath>

namespace util {

namespace {

using V3 = Vector3<float>;

// Faces whose normal lies within 89 degrees of the rising direction.
const float UPWARD_COSINE = std::cos(1.553343f);

// The height offset under every volume vertex, interpolated in the flat face's triangulation.
std::vector<float> interpolateOffsets(const Mesh& flatFace, const std::vector<float>& offsets, const V3& s,
                                      const Mesh& volume) {
    Triangulator triangulator;
    const std::unique_ptr<TriangleMesh> triangles = triangulator.createTriangleMesh(flatFace, flatFace.vertices, 0);
    const V3 locating(s.x, -s.y, s.z);
    const std::size_t faceCorners = offsets.size();
    std::vector<float> result(volume.vertices.size(), 0.f);
    for (std::size_t v = 0; v < volume.vertices.size(); ++v) {
        // These starting values stand for the first corner alone, so a vertex for which they are
        // left unchanged takes offsets[0].
        std::array<std::uint32_t, 3> corners{0, 0, 0};
        std::array<float, 3> weights{1.f, 0.f, 0.f};
        locateInTriangleMesh(volume.vertices[v], locating, *triangles, flatFace.faces[0].normal, false, corners,
                             weights);
        // Triangle corners beyond the face's own have no offset and are replaced by the first
        // corner that has one, or by corner 0. With four offsets, {5, 2, 3} becomes {2, 2, 3};
        // weights 0.2, 0.3 and 0.5 with offsets 0.4 at 2 and 0 at 3 then give 0.2.
        for (int i = 0; i < 3; ++i) {
            if (corners[i] < faceCorners)
                continue;
            std::uint32_t replacement = 0;
            for (int j = 0; j < 3; ++j)
                if (corners[j] < faceCorners) {
                    replacement = corners[j];
                    break;
                }
            corners[i] = replacement;
        }
        for (int i = 0; i < 3; ++i)
            result[v] += weights[i] * offsets[corners[i]];
    }
    return result;
}

// The normal is computed from the positions passed in, because a face's stored normal may belong
// to other coordinates.
Mesh::Polygon withNormal(const Mesh::VertexList& positions, const Mesh::Polygon& face) {
    Mesh::Polygon copy(face.vertexIndices);
    Mesh::computeFaceNormal(positions, &copy, copy.normal);
    return copy;
}

} // namespace

// Checks on which side of the incoming and the outgoing edge d points. With the normal +z and the
// corners (0,0), (1,0), (1,1), the direction (-1,1) at (1,0) is on the inner side of both and
// counts as inside, while (1,1) fails the second. A reflex corner spans more than 180 degrees, so
// one side is enough there. Running along an edge counts as inside.
bool isDirectionInsideCorner(const Mesh::VertexList& positions, const Mesh::Polygon& face, std::size_t k,
                             const Vector3<float>& d) {
    const Mesh::IndexList& c = face.vertexIndices;
    const std::size_t n = c.size();
    const Mesh::Polygon oriented = withNormal(positions, face);
    const V3 &prev = positions[c[(k + n - 1) % n]], &at = positions[c[k]], &next = positions[c[(k + 1) % n]];
    const float a = V3::dot(V3::cross(at - prev, d), oriented.normal);
    const float b = V3::dot(V3::cross(next - at, d), oriented.normal);
    if (isReflexCorner(positions, oriented, k))
        return a >= 0.f || b >= 0.f;
    return a >= 0.f && b >= 0.f;
}

// Distance from corner k along the unit vector d to the nearest line through another edge, or
// FLT_MAX if none lies ahead. The edges are treated as endless lines, so the result can be shorter
// than the way to a real edge, never longer. The two edges meeting at k are left out, since they
// would answer with zero.
float rayDistanceToOtherEdges(const Mesh::VertexList& positions, const Mesh::Polygon& face, std::size_t k,
                              const Vector3<float>& d) {
    const Mesh::IndexList& c = face.vertexIndices;
    const std::size_t n = c.size();
    float best = FLT_MAX;
    for (std::size_t step = 1; step + 1 < n; ++step) {
        const V3& e = positions[c[(k + step) % n]];
        V3 u = positions[c[(k + step + 1) % n]] - e;
        u.normalize();
        const float crossSq = V3::cross(u, d).lengthSquared();
        // Nearly parallel lines are passed over; the division below would blow up.
        if (crossSq < 1e-8f)
            continue;
        const V3 w = positions[c[k]] - e;
        const float t = (V3::dot(w, u) * V3::dot(u, d) - V3::dot(w, d)) / crossSq;
        if (t > 0.f)
            best = std::min(best, t);
    }
    return best;
}

// Moves each vertex along its direction by at most its amount without pushing it across an edge of
// a face, and reports the distance covered in applied. Vertices that point into none of their
// faces go the full way at once. The others advance in up to ten passes, because one vertex moving
// away can make room for another.
void applyLimitedDisplacements(Mesh::VertexList& positions, const Mesh::PolygonList& faces,
                               const Mesh::VertexList& directions, const std::vector<float>& amounts,
                               std::vector<float>& applied) {
    applied.assign(positions.size(), 0.f);
    std::vector<bool> held(positions.size(), false);
    for (std::size_t v = 0; v < positions.size(); ++v)
        held[v] = amounts[v] < 1e-8f;
    // Decided for all vertices before the first one moves, so the order of the vertices has no
    // influence.
    for (const Mesh::Polygon& face : faces)
        for (std::size_t k = 0; k < face.vertexIndices.size(); ++k) {
            const std::uint32_t v = face.vertexIndices[k];
            if (!held[v] && isDirectionInsideCorner(positions, face, k, directions[v]))
                held[v] = true;
        }
    for (std::size_t v = 0; v < positions.size(); ++v)
        if (!held[v]) {
            positions[v] += directions[v] * amounts[v];
            applied[v] = amounts[v];
        }
    for (int pass = 0; pass < 10; ++pass) {
        bool moved = false;
        for (const Mesh::Polygon& face : faces)
            for (std::size_t k = 0; k < face.vertexIndices.size(); ++k) {
                const std::uint32_t v = face.vertexIndices[k];
                const float remaining = amounts[v] - applied[v];
                if (!(remaining > 0.f) || !isDirectionInsideCorner(positions, face, k, directions[v]))
                    continue;
                // With 0.5 remaining, free space of 0.6 allows the whole step, while 0.3 allows
                // 0.2992: the vertex halts 8e-4 before the line. Each face moves at most one
                // vertex per pass, so the next test sees the new shape.
                const float t = rayDistanceToOtherEdges(positions, face, k, directions[v]);
                float step = 0.f;
                if (t > remaining + 8e-4f)
                    step = remaining;
                else if (t > remaining - 8e-4f)
                    step = remaining - 8e-4f;
                else if (t > 8e-4f)
                    step = t - 8e-4f;
                else
                    break;
                positions[v] += directions[v] * step;
                applied[v] += step;
                moved = true;
                break;
            }
        if (!moved)
            break;
    }
}

// Gives the volume swept from the flat face its real bottom. If s agrees with the face normal,
// lifting y is enough. Otherwise the lift is split into a part along s, applied in full, and a
// residual across s, which could make upward faces fold over and is therefore limited.
void nonplanarizeEnvelope(Mesh& result, const Mesh& flatFace, const std::vector<float>& offsets,
                          const Vector3<float>& s, const Mesh& volume) {
    const std::vector<float> lifts = interpolateOffsets(flatFace, offsets, s, volume);
    Mesh::VertexList moved = volume.vertices;
    const V3& n = flatFace.faces[0].normal;
    if ((s - n).length() < 8e-4f) {
        for (std::size_t v = 0; v < moved.size(); ++v)
            moved[v].y += lifts[v];
    } else {
        Mesh::VertexList residuals(moved.size());
        for (std::size_t v = 0; v < moved.size(); ++v) {
            // For n = (0, 1, 0), s = (0.6, 0.8, 0) and a lift of 1, the part along s is (0.48,
            // 0.64, 0) and the residual is (-0.48, 0.36, 0), of length 0.6.
            const V3 offset = n * lifts[v];
            const V3 along = s * V3::dot(offset, s);
            moved[v] += along;
            residuals[v] = offset - along;
        }
        Mesh::PolygonList upward;
        // Starts at 1 because face 0 is the bottom, which is handled on its own below.
        for (std::size_t f = 1; f < volume.faces.size(); ++f)
            if (V3::dot(volume.faces[f].normal, s) > UPWARD_COSINE)
                upward.push_back(volume.faces[f]);
        const Matrix<float> rotation = makeEnvelopeRotation(flatFace, 0);
        const V3& origin = volume.vertices.front();
        Mesh::VertexList planar(moved.size()), directions(moved.size());
        std::vector<float> amounts(moved.size());
        for (std::size_t v = 0; v < moved.size(); ++v) {
            V3 projected = volume.vertices[v];
            // Slides the vertex along s into the plane through the first vertex at right angles to
            // s. Residuals are perpendicular to s, so they keep their full length there and the
            // limiting becomes a planar problem.
            intersectPlaneSegment(projected, s, -V3::dot(s, origin), volume.vertices[v], volume.vertices[v] + s);
            planar[v] = rotation.transformPoint(projected);
            float length = 0.f;
            V3 direction = residuals[v];
            direction.normalize(length);
            if (length < 1e-8f)
                direction = V3(1.f, 0.f, 0.f);
            directions[v] = rotation.transformDirection(direction);
            amounts[v] = residuals[v].length();
        }
        // Bottom vertices must follow the face exactly, so they take their whole residual now; the
        // zero amount keeps them from being moved a second time.
        if (!volume.faces.empty())
            for (std::uint32_t v : volume.faces[0].vertexIndices) {
                moved[v] += residuals[v];
                amounts[v] = 0.f;
            }
        std::vector<float> applied;
        applyLimitedDisplacements(planar, upward, directions, amounts, applied);
        // Scales the residual to the share that was granted: 0.3 applied out of a length of 0.6
        // adds half of it.
        for (std::size_t v = 0; v < moved.size(); ++v) {
            const float length = residuals[v].length();
            if (length > 1e-8f)
                moved[v] += residuals[v] * (applied[v] / length);
        }
    }
    result = Mesh(moved, volume.faces, volume.material);
    result.updateFaceNormals();
}

} // namespace util
