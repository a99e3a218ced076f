// Signed plane distances of a mesh and the clip of one face by a plane, keeping the side in
// front of it. Distances below the tolerance are exactly 0, so the clip decides every corner by
// exact comparisons.
#include "util/mesh/GeometricPrimitives.h"
#include "util/mesh/Mesh.h"

#include <cmath>

namespace util {

void Mesh::computePlaneDistances(std::vector<float>& distances, const Plane& plane, float tolerance) const {
    distances.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const float d = Vector3<float>::dot(plane.normal, vertices[i]) + plane.d;
        distances[i] = std::fabs(d) < tolerance ? 0.f : d;
    }
}

void Mesh::cutByFacePlane(std::size_t face, const Mesh& source, std::size_t sourceFace, bool flip) {
    const Polygon& cutter = source.faces[sourceFace];
    if (cutter.vertexIndices.empty() || face >= faces.size())
        return;
    Plane plane;
    plane.normal = flip ? -cutter.normal : cutter.normal;
    plane.d = -Vector3<float>::dot(plane.normal, source.vertices[cutter.vertexIndices[0]]);
    std::vector<float> distances;
    computePlaneDistances(distances, plane, 8e-4f);
    Polygon scratch;
    clipFaceByPlane(face, plane, distances, scratch);
    invalidateCaches();
}

bool Mesh::clipFaceByPlane(std::size_t faceIndex, const Plane& plane, const std::vector<float>& distances,
                           Polygon& scratch) {
    Polygon& face = faces[faceIndex];
    const std::size_t n = face.vertexIndices.size();
    if (n == 0)
        return false;
    auto distance = [&](std::size_t corner) { return distances[face.vertexIndices[corner]]; };

    bool positive = false, negative = false, edgeInPlane = false;
    for (std::size_t k = 0; k < n; ++k) {
        const float d = distance(k);
        positive = positive || d > 0.f;
        negative = negative || d < 0.f;
        if (k > 0 && d == 0.f && distance(k - 1) == 0.f)
            edgeInPlane = true;
    }
    if (n > 1 && distance(n - 1) == 0.f && distance(0) == 0.f)
        edgeInPlane = true;
    if (!positive && !negative)
        return false;
    if (!negative)
        return edgeInPlane;
    if (!positive) {
        face.clearIndices();
        return false;
    }

    const bool withNormals = !face.normalIndices.empty();
    scratch.clearIndices();
    bool touched = false, rotate = false;

    auto output = [&](std::size_t corner) {
        scratch.vertexIndices.push_back(face.vertexIndices[corner]);
        if (withNormals)
            scratch.normalIndices.push_back(face.normalIndices[corner]);
        for (std::size_t s = 0; s < face.uvIndices.heldCount(); ++s)
            if (!face.uvIndices[s].empty())
                scratch.uvIndices.edit(s).push_back(face.uvIndices[s][corner]);
        if (distance(corner) == 0.f)
            touched = true;
    };
    // The crossing x on the edge from corner m to corner m + 1, blended by w = |B - X| / |B - A|.
    auto insert = [&](std::size_t m, std::size_t m1, const Vector3<float>& a, const Vector3<float>& b,
                      const Vector3<float>& x) {
        touched = true;
        vertices.push_back(x);
        scratch.vertexIndices.push_back(static_cast<std::uint32_t>(vertices.size() - 1));
        const float ab = (b - a).length();
        const float w = ab <= 1e-8f ? 1.f : (b - x).length() / ab;
        if (withNormals) {
            Vector3<float> blended = normals[face.normalIndices[m]] * w + normals[face.normalIndices[m1]] * (1.f - w);
            blended.normalize();
            normals.push_back(blended);
            scratch.normalIndices.push_back(static_cast<std::uint32_t>(normals.size() - 1));
        }
        for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
            if (face.uvIndices[s].empty())
                continue;
            const Vector2<float> ua = uvSets[s][face.uvIndices[s][m]], ub = uvSets[s][face.uvIndices[s][m1]];
            uvSets[s].emplace_back(w * ua.x + (1.f - w) * ub.x, w * ua.y + (1.f - w) * ub.y);
            scratch.uvIndices.edit(s).push_back(static_cast<std::uint32_t>(uvSets[s].size() - 1));
        }
    };
    auto crossing = [&](const Vector3<float>& a, const Vector3<float>& b) {
        const float r = Vector3<float>::dot(plane.normal, b - a);
        const float t = (-plane.d - Vector3<float>::dot(plane.normal, a)) / r;
        return a + (b - a) * t;
    };

    for (std::size_t m = 0; m < n; ++m) {
        const std::size_t m1 = (m + 1) % n;
        const float da = distance(m), db = distance(m1);
        // Copies: inserting a crossing appends to the vertex list.
        const Vector3<float> a = vertices[face.vertexIndices[m]], b = vertices[face.vertexIndices[m1]];
        if (da < 0.f && db < 0.f) {
            if (m == 0)
                rotate = true;
            continue;
        }
        if (da < 0.f) {
            // Entering: the crossing, unless it lies on or next to the corner it enters at.
            const Vector3<float> x = crossing(a, b);
            const float abSq = (a - b).lengthSquared(), axSq = (a - x).lengthSquared(), bxSq = (b - x).lengthSquared();
            if (abSq > axSq && abSq > bxSq && bxSq > 6.3999994e-7f)
                insert(m, m1, a, b, x);
            continue;
        }
        output(m);
        if (db < 0.f) {
            // Leaving: the crossing, unless it lies on or next to the corner it leaves from.
            const Vector3<float> x = crossing(a, b);
            const float abSq = (a - b).lengthSquared(), axSq = (a - x).lengthSquared(), bxSq = (b - x).lengthSquared();
            if (abSq > bxSq && abSq > axSq && axSq > 6.3999994e-7f)
                insert(m, m1, a, b, x);
        }
    }

    // Too little left: a face among others stays as it was; a lone face fails the area test.
    if (scratch.vertexIndices.size() < 3 && faces.size() > 1)
        return false;

    face.vertexIndices = scratch.vertexIndices;
    face.normalIndices = scratch.normalIndices;
    face.uvIndices = scratch.uvIndices;
    if (rotate) {
        auto rotateList = [](IndexList& list) {
            const IndexList copy = list;
            copyIndicesRotated(copy, list.data());
        };
        rotateList(face.vertexIndices);
        rotateList(face.normalIndices);
        for (IndexList& uv : face.uvIndices.held())
            rotateList(uv);
    }
    if (computeFaceArea(vertices, face, face.normal) < static_cast<double>(1e-6f)) {
        face.clearIndices();
        return false;
    }
    return touched;
}

} // namespace util
