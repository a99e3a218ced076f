// The plane frame of one face with its triangulation, the location of points in it, and the
// transfer of normals, texture coordinates and heights from it onto result meshes.
#include "util/mesh/PlanarFaceFrame.h"

#include "util/mesh/FaceFrames.h"
#include "util/mesh/GeometricPrimitives.h"
#include "util/mesh/MeshPredicates.h"
#include "util/mesh/PlanarReshaping.h"
#include "util/mesh/Triangulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace util {

namespace {

using V = Vector3<float>;

bool anyUVs(const Mesh& mesh) {
    return std::any_of(mesh.uvSets.begin(), mesh.uvSets.end(), [](const Mesh::UVSet& s) { return !s.empty(); });
}

// A hole tilted against face 0 by more than 0.1 degrees.
bool hasTiltedHole(const Mesh& mesh) {
    const Mesh::HoleMap holes(mesh.holes);
    const Mesh::IndexList* list = holes.find(0);
    if (list == nullptr)
        return false;
    for (std::uint32_t h : *list) {
        // Hole normals normally oppose the face's, hence the minus sign. The minimum below accepts
        // either orientation: 179.95 degrees counts as a tilt of 0.05.
        const float alpha = V::angle(mesh.faces[0].normal, -mesh.faces[h].normal) * 57.29578f;
        if (std::min(alpha, 180.f - alpha) > 0.1f)
            return true;
    }
    return false;
}

// Squared distance from x to the segment a-b (a for a degenerate segment) and the closest point.
float segmentDistance(const V& x, const V& a, const V& b, V& closest) {
    const V ab = b - a;
    const float l = ab.lengthSquared();
    // A segment too short to divide by keeps t = 0, which makes a the closest point.
    float t = 0.f;
    if (l >= 1e-25f)
        t = std::clamp(V::dot(x - a, ab) / l, 0.f, 1.f);
    closest = a + ab * t;
    return (x - closest).lengthSquared();
}

} // namespace

// Builds the rotation into the plane first, then the flags, and triangulates only if a flag is
// set. Mode 0 takes the frame from face 0 itself, mode 1 from the y axis, and other modes from the
// normal's dominant axis.
PlanarFaceFrame::PlanarFaceFrame(Triangulator& triangulator, const Mesh& mesh, int mode) {
    const V& n = mesh.faces[0].normal;
    Matrix<float> f;
    if (mode == 0) {
        makeFaceFrame(f, mesh, 0);
    } else {
        const int k = mode == 1 ? 1 : dominantAxis(n);
        V a{0.f, 0.f, 0.f};
        a[k] = n[k] > 0.f ? 1.f : (n[k] < 0.f ? -1.f : 0.f);
        makeFrameFromNormal(f, a, 0);
    }
    // After this turn the height over the plane is y; the flattening below and the lookups in
    // MeshAttributeTransfer rely on that.
    Matrix<float>::multiply(worldToPlane, zToYRotation(), f);
    // The transpose serves as the inverse, which holds for a pure rotation. A scale or an offset
    // in worldToPlane would make the way back wrong.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            planeToWorld(r, c) = worldToPlane(c, r);

    if (!mesh.normals.empty())
        flags |= HasNormals;
    if (anyUVs(mesh))
        flags |= HasUVs;
    // In these cases the original corners may lie off the projection plane, so result vertices
    // need their heights interpolated from the triangulation.
    if (mode != 0 || !mesh.hasPlanarFaces(0.1f) || hasTiltedHole(mesh))
        flags |= Reproject;
    if (flags == 0)
        return;

    Mesh plane(mesh, worldToPlane);
    const Mesh::HoleMap holes(plane.holes);
    if (const Mesh::IndexList* list = holes.find(0); list != nullptr && !list->empty()) {
        // Reversed copies that the hole table does not list cover the hole areas.
        Mesh::PolygonList faces = plane.faces;
        // The copies go to the end of the list, so the face indices in the hole table stay valid.
        // With the hole areas triangulated too, points inside a hole also find a triangle to
        // interpolate from.
        for (std::uint32_t h : *list) {
            faces.push_back(plane.faces[h]);
            faces.back().reverse();
        }
        plane = Mesh("tmp", plane.vertices, plane.normals, plane.uvSets, faces, plane.material, plane.holes);
    }
    std::unique_ptr<TriangleMesh> triangles =
        (flags & (HasUVs | HasNormals)) != 0 ? triangulator.createTriangleMeshWithAttributes(plane, plane.material, -1)
                                             : triangulator.createTriangleMesh(plane, plane.vertices, 0);
    // Taken from the triangulation's own vertices, so its corner indices fit this list as well. It
    // keeps the heights that the flattened copy loses.
    planeVertices = *triangles->vertices;
    auto flat = std::make_unique<TriangleMesh::VertexList>(planeVertices);
    for (V& v : *flat)
        v.y = 0.f;
    // A missing list stays as a null entry, because MeshAttributeTransfer finds a list by its UV
    // set number and skipping one would shift those after it.
    auto uvs = std::make_unique<TriangleMesh::UVLists>();
    if (triangles->uvLists)
        for (const auto& list : *triangles->uvLists)
            uvs->push_back(list ? std::make_unique<TriangleMesh::UVList>(*list) : nullptr);
    triangleMesh = std::make_unique<TriangleMesh>(
        std::move(flat), triangles->normals ? std::make_unique<TriangleMesh::VertexList>(*triangles->normals) : nullptr,
        std::move(uvs), std::make_unique<TriangleMesh::IndexList>(*triangles->indices),
        triangles->edges ? std::make_unique<TriangleMesh::EdgeList>(*triangles->edges) : nullptr);
}

// Tries a direct hit first, then falls back to the closest triangle or edge, by nearestTriangle.
// With fewer than three indices the outputs stay untouched, so the caller must preset them.
void locateInTriangleMesh(const V& p, const V& r, const TriangleMesh& mesh, const V& d, bool nearestTriangle,
                          std::array<std::uint32_t, 3>& corners, std::array<float, 3>& weights) {
    const TriangleMesh::IndexList& idx = *mesh.indices;
    const TriangleMesh::VertexList& v = *mesh.vertices;
    if (idx.size() < 3)
        return;
    for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
        float t = 0.f, u = 0.f, w = 0.f;
        if (intersectRayTriangle(p, r, v[idx[k]], v[idx[k + 1]], v[idx[k + 2]], t, u, w)) {
            corners = {idx[k], idx[k + 1], idx[k + 2]};
            // The weights follow the order of corners and sum to 1: u = 0.25 and w = 0.5 give
            // 0.25, 0.25, 0.5.
            weights = {1.f - u - w, u, w};
            return;
        }
    }
    V x = p;
    // The plane has normal d and passes through the mesh's first vertex, which gives the offset
    // -d.v0. It is meant for flat meshes, where one vertex fixes the plane for all triangles.
    intersectPlaneSegment(x, d, -V::dot(d, v[idx[0]]), p, p + r);
    float best = FLT_MAX;
    if (nearestTriangle) {
        std::size_t bestTriangle = 0;
        for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
            V closest;
            float dist = FLT_MAX;
            for (int e = 0; e < 3; ++e)
                dist = std::min(dist, segmentDistance(x, v[idx[k + e]], v[idx[k + (e + 1) % 3]], closest));
            // The strict comparison keeps the first of several equally near triangles, so the
            // result depends on index order.
            if (dist < best) {
                best = dist;
                bestTriangle = k;
            }
        }
        const V &a = v[idx[bestTriangle]], &b = v[idx[bestTriangle + 1]], &c = v[idx[bestTriangle + 2]];
        corners = {idx[bestTriangle], idx[bestTriangle + 1], idx[bestTriangle + 2]};
        const float area = triangleNormalDot(a, b, c, d);
        // A triangle with almost no area seen along d would divide by zero below; its first corner
        // takes the full weight instead.
        if (std::fabs(area) < 1e-25f) {
            weights = {1.f, 0.f, 0.f};
            return;
        }
        // Signed sub-areas over the whole area, not clamped, so a point outside is extrapolated.
        // For corners (0,0), (1,0), (0,1) the point (1,1) gets -1, 1, 1.
        weights = {V::dot(V::cross(b - x, c - x), d) / area, V::dot(V::cross(c - x, a - x), d) / area,
                   V::dot(V::cross(a - x, b - x), d) / area};
        return;
    }
    // Here the result is clamped to the nearest edge: the third corner gets weight 0, and a
    // closest point a quarter of the way along gives 0.75, 0.25, 0. The corners start at that
    // edge, not at the triangle's first index.
    for (std::size_t k = 0; k + 2 < idx.size(); k += 3)
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t s = idx[k + e], en = idx[k + (e + 1) % 3], third = idx[k + (e + 2) % 3];
            V closest;
            const float dist = segmentDistance(x, v[s], v[en], closest);
            if (dist < best) {
                best = dist;
                corners = {s, en, third};
                const float length = (v[en] - v[s]).length();
                const float w1 = length > 0.f ? (closest - v[s]).length() / length : 0.f;
                weights = {1.f - w1, w1, 0.f};
            }
        }
}

// Works on copies of the mesh's lists and replaces the mesh at the end. Attributes the frame does
// not carry keep the mesh's own values.
void MeshAttributeTransfer(const PlanarFaceFrame& frame, std::unique_ptr<Mesh>& mesh) {
    // A frame whose triangulation has no triangle has nothing to interpolate from.
    if (frame.flags == 0 || !frame.triangleMesh || frame.triangleMesh->getTriangleCount() == 0)
        return;
    const Mesh& r = *mesh;
    const TriangleMesh& tm = *frame.triangleMesh;
    const V up{0.f, 1.f, 0.f};
    auto locate = [&](const V& world, std::array<std::uint32_t, 3>& c, std::array<float, 3>& w) {
        // These presets put the full weight on vertex 0 should the search leave its outputs
        // untouched.
        c = {0, 0, 0};
        w = {1.f, 0.f, 0.f};
        locateInTriangleMesh(frame.worldToPlane.transformPoint(world), up, tm, up, true, c, w);
    };
    Mesh::VertexList vertices = r.vertices;
    Mesh::VertexList normals = r.normals;
    Mesh::UVSetList uvSets = r.uvSets;
    Mesh::PolygonList faces = r.faces;
    const bool withNormals = (frame.flags & PlanarFaceFrame::HasNormals) != 0 && tm.normals;
    const bool withUVs = (frame.flags & PlanarFaceFrame::HasUVs) != 0;
    const bool reproject = (frame.flags & PlanarFaceFrame::Reproject) != 0;
    std::array<std::uint32_t, 3> c{};
    std::array<float, 3> w{};
    if (withNormals) {
        normals.clear();
        for (Mesh::Polygon& f : faces) {
            f.normalIndices.resize(f.vertexIndices.size());
            // Every corner gets its own normal, blended and normalized in plane space and then
            // rotated back to world space. Positions come from the unmodified mesh.
            for (std::size_t k = 0; k < f.vertexIndices.size(); ++k) {
                locate(r.vertices[f.vertexIndices[k]], c, w);
                const TriangleMesh::VertexList& n = *tm.normals;
                V blended = n[c[0]] * w[0] + n[c[1]] * w[1] + n[c[2]] * w[2];
                blended.normalize();
                f.normalIndices[k] = static_cast<std::uint32_t>(normals.size());
                normals.push_back(frame.planeToWorld.transformDirection(blended));
            }
        }
    }
    if (withUVs) {
        for (Mesh::UVSet& set : uvSets)
            set.clear();
        for (Mesh::Polygon& f : faces)
            for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
                const TriangleMesh::UVList* t =
                    tm.uvLists && s < tm.uvLists->size() ? (*tm.uvLists)[s].get() : nullptr;
                // The set was emptied above, so the face's old indices into it must go too or they
                // would point past its end.
                if (t == nullptr || t->empty()) {
                    f.uvIndices.clear(s);
                    continue;
                }
                Mesh::IndexList& corners = f.uvIndices.edit(s);
                corners.resize(f.vertexIndices.size());
                for (std::size_t k = 0; k < f.vertexIndices.size(); ++k) {
                    locate(r.vertices[f.vertexIndices[k]], c, w);
                    const Vector2<float> a = (*t)[c[0]], b = (*t)[c[1]], e = (*t)[c[2]];
                    corners[k] = static_cast<std::uint32_t>(uvSets[s].size());
                    uvSets[s].push_back({a.x * w[0] + b.x * w[1] + e.x * w[2], a.y * w[0] + b.y * w[1] + e.y * w[2]});
                }
            }
    }
    // Keeps each vertex's x and z in the plane and replaces its height. Heights 0, 0, 2 with
    // weights 0.25, 0.25, 0.5 give 1. The heights must come from planeVertices, since the triangle
    // mesh is flat.
    if (reproject)
        for (V& v : vertices) {
            locate(v, c, w);
            V p = frame.worldToPlane.transformPoint(v);
            p.y = frame.planeVertices[c[0]].y * w[0] + frame.planeVertices[c[1]].y * w[1] +
                  frame.planeVertices[c[2]].y * w[2];
            v = frame.planeToWorld.transformPoint(p);
        }
    auto out = std::make_unique<Mesh>(r.name, vertices, normals, uvSets, faces, r.material, r.holes);
    if (reproject)
        out->updateFaceNormals();
    // The loops above added one entry per corner, so matching neighbours are joined again here.
    if (withNormals)
        out->mergeNormals(1e-8f, 0);
    if (withUVs)
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s)
            out->mergeUVs(s, 1e-8f, 0);
    // Frees the old mesh, which r still refers to, so nothing may read r after this.
    mesh = std::move(out);
}

} // namespace util
