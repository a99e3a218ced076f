/*
 * Computes the matrices that place a unit-sized decoration on each edge or point of a mesh, and
 * builds a sphere mesh for decorations. Both compute functions map vertices and normals through w
 * with MappedMesh, build a frame with placedFrame, then scale it and shift it by half the
 * thickness or size to centre it. Output i belongs to edge or point i, and an entry with missing
 * or out-of-range indices keeps the default matrix. BasicCubeMesh::setBox is defined here too.
 */
#include "util/mesh/DecorationGeometry.h"

#include "util/mesh/BasicCubeMesh.h"
#include "util/math/EulerAngles.h"
#include "util/common/StaticInitGuard.h"

#include <atomic>
#include <cmath>

namespace util {

namespace {

// The mesh's vertices through w, and a record's normal through w's normal matrix.
struct MappedMesh {
    // The cofactor matrix keeps normals perpendicular under uneven scaling and needs no inverse.
    // For scale (2, 1, 1) its diagonal is (1, 2, 2): normal (1, 1, 0) becomes (1, 2, 0), still
    // perpendicular to the surface direction (1, -1, 0), which becomes (2, -1, 0).
    MappedMesh(const Mesh& mesh, const Matrix<float>& w) : normalMatrix(w.cofactorMatrix()) {
        positions.reserve(mesh.vertices.size());
        for (const auto& v : mesh.vertices)
            positions.push_back(w.transformPoint(v));
    }
    Vector3<float> normalOf(const Mesh::Polygon& record) const {
        Vector3<float> n = normalMatrix.transformDirection(record.normal);
        n.normalize();
        return n;
    }
    std::vector<Vector3<float>> positions;
    Matrix<float> normalMatrix;
};

Vector3<float> normalized(Vector3<float> v) {
    v.normalize();
    return v;
}

// translate(p) * rotation(the angles that turn x, y, z onto a, b, c).
Matrix<float> placedFrame(const Vector3<float>& p, const Vector3<float>& a, const Vector3<float>& b,
                          const Vector3<float>& c) {
    Matrix<float> m;
    m.translate(p);
    const Vector3<float> angles = axesToEulerAngles(a, b, c);
    if (angles.x != 0.f || angles.y != 0.f || angles.z != 0.f)
        m.rotate(angles);
    return m;
}

} // namespace

void computeEdgeDecorationTransforms(const Mesh& mesh, const Matrix<float>& w, float thickness,
                                     std::vector<Matrix<float>>& out) {
    out.assign(mesh.edges.size(), Matrix<float>());
    if (mesh.edges.empty())
        return;
    const MappedMesh mapped(mesh, w);
    for (std::size_t i = 0; i < mesh.edges.size(); ++i) {
        const Mesh::Polygon& edge = mesh.edges[i];
        if (edge.vertexIndices.size() < 2 || edge.vertexIndices[0] >= mapped.positions.size() ||
            edge.vertexIndices[1] >= mapped.positions.size())
            continue;
        const Vector3<float>& p0 = mapped.positions[edge.vertexIndices[0]];
        const Vector3<float>& p1 = mapped.positions[edge.vertexIndices[1]];
        const Vector3<float> n = mapped.normalOf(edge);
        Vector3<float> e = p1 - p0;
        float length = 0.f;
        // An edge without length gets scale 0 along itself, so its decoration collapses.
        if (!e.normalize(length))
            length = 0.f;
        // For a unit normal perpendicular to the edge, e, s, n form a right-handed frame, as a
        // rotation needs.
        const Vector3<float> s = normalized(Vector3<float>::cross(n, e));
        Matrix<float> m = placedFrame(p0, e, s, n);
        // The shift in column 3 uses columns 1 and 2 after their scaling. An edge from (0, 0, 0)
        // to (4, 0, 0) with normal (0, 1, 0) and thickness 0.2 puts the unit cube at x from 0 to
        // 4, and y and z from -0.1 to 0.1.
        for (int r = 0; r < 3; ++r) {
            m(r, 0) *= length;
            m(r, 1) *= thickness;
            m(r, 2) *= thickness;
            m(r, 3) -= 0.5f * m(r, 1) + 0.5f * m(r, 2);
        }
        out[i] = m;
    }
}

void computePointDecorationTransforms(const Mesh& mesh, const Matrix<float>& w, float size,
                                      std::vector<Matrix<float>>& out) {
    out.assign(mesh.points.size(), Matrix<float>());
    if (mesh.points.empty())
        return;
    const MappedMesh mapped(mesh, w);
    Matrix<float> scale;
    scale[0] = size;
    scale[5] = size;
    scale[10] = size;
    // Elements 12 to 14 are the translation: with size 0.2, coordinate 0 lands at -0.1 and 1 at
    // 0.1, which centres the decoration on the point.
    scale[12] = scale[13] = scale[14] = -0.5f * size;
    for (std::size_t i = 0; i < mesh.points.size(); ++i) {
        const Mesh::Polygon& point = mesh.points[i];
        if (point.vertexIndices.empty() || point.vertexIndices[0] >= mapped.positions.size())
            continue;
        const Vector3<float> n = mapped.normalOf(point);
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Picks an axis that is not parallel to n, since the cross product below would otherwise
        // be zero. Normal (0, 0, 1) takes x, and (1, 0, 0) takes y.
        const Vector3<float> axis = std::fmin(ax, ay) > az ? Vector3<float>{0.f, 0.f, 1.f}
                                    : ax > ay              ? Vector3<float>{0.f, 1.f, 0.f}
                                                           : Vector3<float>{1.f, 0.f, 0.f};
        const Vector3<float> a = normalized(Vector3<float>::cross(n, axis));
        const Vector3<float> b = normalized(Vector3<float>::cross(a, n));
        // The decoration's y axis goes onto the normal, with a and b spanning the plane across it.
        Matrix<float> m = placedFrame(mapped.positions[point.vertexIndices[0]], a, n, b);
        m *= scale;
        out[i] = m;
    }
}

namespace {

Mesh* buildSphere() {
    constexpr float pi = 3.14159265358979f;
    // Rings of a sphere of radius 0.5 around (0.5, 0.5, 0.5), at 45 degrees below the middle, at
    // the middle and 45 degrees above: 0.5 - 0.5 * sin 45 is 0.146447, and 0.5 * cos 45 is
    // 0.353553.
    const float ringY[3] = {0.146447f, 0.5f, 0.853553f};
    const float ringRadius[3] = {0.353553f, 0.5f, 0.353553f};
    Mesh::VertexList vertices;
    Mesh::VertexList normals;
    for (int ring = 0; ring < 3; ++ring)
        for (int k = 0; k < 8; ++k) {
            const float theta = (-45.f - 45.f * static_cast<float>(k)) * pi / 180.f;
            const float c = std::cos(theta), s = std::sin(theta);
            vertices.push_back({0.5f + ringRadius[ring] * c, ringY[ring], 0.5f + ringRadius[ring] * s});
            if (ring == 1)
                normals.push_back({c, 0.f, s});
            else
                normals.push_back({0.698872f * c, ring == 0 ? -0.715247f : 0.715247f, 0.698872f * s});
        }
    // The poles must follow the 24 ring vertices, as the caps use them as 24 and 25; normals are
    // pushed in the same order because faces share one index list for both.
    vertices.push_back({0.5f, 0.f, 0.5f});
    vertices.push_back({0.5f, 1.f, 0.5f});
    normals.push_back({0.f, -1.f, 0.f});
    normals.push_back({0.f, 1.f, 0.f});
    // The remainder closes each ring: for k = 7, the next corner a(8) is vertex 0 again.
    auto a = [](std::uint32_t k) { return k % 8; };
    auto b = [](std::uint32_t k) { return 8 + k % 8; };
    auto c = [](std::uint32_t k) { return 16 + k % 8; };
    Mesh::PolygonList faces;
    auto face = [&](Mesh::IndexList corners) {
        Mesh::Polygon f(corners);
        f.normalIndices = corners; // each corner uses its own vertex's normal
        faces.push_back(std::move(f));
    };
    for (std::uint32_t k = 0; k < 8; ++k)
        face({a(k), a(k + 1), b(k + 1), b(k)});
    for (std::uint32_t k = 0; k < 8; ++k)
        face({b(k), b(k + 1), c(k + 1), c(k)});
    // The ring corners run opposite to the side quads above, so that the bottom triangles face
    // outward too.
    for (std::uint32_t k = 0; k < 8; ++k)
        face({a(k + 1), a(k), 24});
    for (std::uint32_t k = 0; k < 8; ++k)
        face({c(k), c(k + 1), 25});
    auto* sphere = new Mesh("Sphere", vertices, normals, faces);
    sphere->updateFaceNormals();
    return sphere;
}

} // namespace

const Mesh& getSphereDecorationMesh() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    // On the heap and never freed, so meshes held by statics during exit still find it.
    static const Mesh* const sphere = buildSphere();
    return *sphere;
}

void BasicCubeMesh::setBox(const Vector3<float>& minimum, const Vector3<float>& size) {
    const Mesh::VertexList& corners = unitCubeTemplate().vertices;
    // Starts from the template's corners, not the current positions, so an earlier box or
    // transform leaves no trace. Minimum 1 and size 2 on x put the corners at 1 and 3.
    for (std::size_t i = 0; i < vertices.size() && i < corners.size(); ++i)
        vertices[i] = {corners[i].x * size.x + minimum.x, corners[i].y * size.y + minimum.y,
                       corners[i].z * size.z + minimum.z};
    invalidateCaches();
}

} // namespace util
