/*
 * Converts a shape's surface into flat polygons in which one scope axis is a 2D coordinate, and
 * builds a mesh from such polygons. buildSplitSpaceMultiPolygons rotates the merged geometry into
 * a frame taken from its normal, projects it and stores the rotated 3D points, normals and texture
 * coordinates as vertex properties. meshFromMultiPolygons reads these by the same keys and ignores
 * the 2D position. Its mesh is therefore still in the rotated frame, and backRotation leads out of
 * it.
 */
#include "builtins/split/SplitAreaGeometry.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/FaceFrames.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/PlanarReshaping.h"

#include <algorithm>
#include <cmath>

namespace splitarea {

namespace {

using util::Mesh;
using util::Vector2;
using util::Vector3;
using util::poly2d::MultiPolygon;
using util::poly2d::PropertyDataVector;

// A face with edgeNormals set counts as having none, so its normals are not carried over.
bool hasNormals(const Mesh::Polygon& face) {
    return !face.normalIndices.empty() && face.edgeNormals == 0;
}

// The store takes ownership; the returned pointer is for filling in values and must not be
// deleted.
template <typename T> PropertyDataVector<T>* addVector(MultiPolygon& m, std::int32_t key) {
    auto p = std::make_unique<PropertyDataVector<T>>(T());
    PropertyDataVector<T>* raw = p.get();
    m.store.addProperty(std::move(p), key, "");
    return raw;
}

util::Matrix<float> transposed(const util::Matrix<float>& m) {
    util::Matrix<float> t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t(r, c) = m(c, r);
    return t;
}

} // namespace

// On failure only message is written: the checks all come before out, direction and backRotation
// are touched.
bool buildSplitSpaceMultiPolygons(const Shape& shape, int axis, double tau, util::poly2d::MultiPolygonList& out,
                                  Vector2<double>& direction, util::Matrix<float>& backRotation,
                                  std::wstring& message) {
    CoreGeometryRef merged(new CoreGeometry(*shape.geometry));
    CoreGeometry::mergeMeshes(merged);
    if (merged->meshes.empty() || merged->meshes.front()->faces.empty()) {
        message = L"operation failed: empty geometry.";
        return false;
    }
    util::Matrix<float> toScope;
    util::Matrix<float>::multiply(toScope, shape.getSizeMatrix(), merged->getGeometryToScopeTrafo());
    const Mesh mesh(*merged->meshes.front(), toScope);

    Vector3<float> n = mesh.faces.front().normal;
    if (mesh.faces.size() > 1 && !mesh.isPlanarWithin(30.f, n)) {
        message = L"operation failed: multi-face geometry is too non-planar.";
        return false;
    }
    Vector3<float> unit(0.f, 0.f, 0.f);
    unit[axis] = 1.f;
    // The factor turns radians into degrees. An axis along the normal gives 0 and is rejected,
    // while an axis lying in the surface gives 90 and passes.
    if (Vector3<float>::angle(unit, n) * 57.29578f < 30.f) {
        message = L"operation failed: split direction too close to surface normal.";
        return false;
    }
    util::Matrix<float> rotation;
    util::makeFrameFromNormal(rotation, n, axis);
    // The inverse of a pure rotation is its transpose, so no general inversion is needed.
    backRotation = transposed(rotation);
    std::unique_ptr<Mesh> flat = std::make_unique<Mesh>(mesh, rotation);
    if (flat->faces.size() > 1 && tau > 0)
        flat = util::separateFaces(*flat, static_cast<float>(tau));

    const util::AABB<float>& box = flat->getBoundingBox();
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    // Of the two other axes, the one with the larger extent is kept and the flatter one is
    // dropped. For axis 1 with extents of 5 in z and 0 in x, the plane is (y, z) and direction is
    // (1, 0).
    const bool first = box.max[a1] - box.min[a1] >= box.max[a2] - box.min[a2];
    direction = first ? Vector2<double>(1, 0) : Vector2<double>(0, 1);
    // Both pairs follow the cyclic axis order, so the projection does not mirror rings in one case
    // and not in the other. The split axis is the second coordinate in the second pair, which is
    // why direction changes too.
    const auto plane = [&](const Vector3<float>& p) {
        return first ? Vector2<double>(p[axis], p[a1]) : Vector2<double>(p[a2], p[axis]);
    };

    for (std::uint32_t f = 0; f < flat->faces.size(); ++f) {
        // A hole is added as a further ring of the face that contains it, so it must not become a
        // polygon of its own.
        if (flat->isHoleFace(f))
            continue;
        std::vector<std::uint32_t> ringFaces{f};
        for (std::size_t h = 0; h < flat->getFaceHoleCount(f); ++h)
            ringFaces.push_back(flat->getFaceHoleIndex(f, static_cast<std::uint32_t>(h)));
        bool normals = false;
        std::array<bool, Mesh::UV_SET_COUNT> sets{};
        for (std::uint32_t r : ringFaces) {
            // One ring with normals or a texture set is enough to create the property for the
            // whole polygon, because its rings share one store.
            normals = normals || hasNormals(flat->faces[r]);
            for (std::size_t j = 0; j < Mesh::UV_SET_COUNT; ++j)
                sets[j] = sets[j] || !flat->faces[r].uvIndices[j].empty();
        }
        std::unique_ptr<MultiPolygon> m(new MultiPolygon());
        auto* points = addVector<Vector3<float>>(*m, POINT_KEY);
        auto* normalValues = normals ? addVector<Vector3<float>>(*m, NORMAL_KEY) : nullptr;
        std::array<PropertyDataVector<Vector2<float>>*, Mesh::UV_SET_COUNT> uvs{};
        for (std::size_t j = 0; j < Mesh::UV_SET_COUNT; ++j)
            if (sets[j])
                uvs[j] = addVector<Vector2<float>>(*m, FIRST_UV_KEY + static_cast<std::int32_t>(j));
        for (std::uint32_t r : ringFaces) {
            const Mesh::Polygon& face = flat->faces[r];
            // Taken before the store grows: an outer ring of 4 vertices followed by a hole of 3
            // gives the rings {0, 4} and {4, 3}.
            const auto firstVertex = static_cast<std::uint32_t>(m->store.vertexCount());
            m->store.setVertexCount(firstVertex + face.vertexIndices.size());
            for (std::uint32_t k = 0; k < face.vertexIndices.size(); ++k) {
                const Vector3<float>& p = flat->vertices[face.vertexIndices[k]];
                (*m->position)[firstVertex + k] = plane(p);
                (*points)[firstVertex + k] = p;
                if (normalValues != nullptr && hasNormals(face) && k < face.normalIndices.size())
                    (*normalValues)[firstVertex + k] = flat->normals[face.normalIndices[k]];
                for (std::size_t j = 0; j < Mesh::UV_SET_COUNT; ++j)
                    if (uvs[j] != nullptr && k < face.uvIndices[j].size())
                        (*uvs[j])[firstVertex + k] = flat->uvSets[j][face.uvIndices[j][k]];
            }
            m->rings.push_back({firstVertex, static_cast<std::uint32_t>(face.vertexIndices.size())});
        }
        // Until this point the unique_ptr frees the polygon if a step throws; from here on the
        // list holds the raw pointer.
        out.push_back(m.release());
    }
    return true;
}

std::unique_ptr<Mesh> meshFromMultiPolygons(const util::poly2d::MultiPolygonList& list,
                                            const util::Material& material) {
    auto mesh = std::make_unique<Mesh>("from splitArea", material);
    mesh->uvSets.resize(Mesh::UV_SET_COUNT);
    for (const MultiPolygon* m : list) {
        const auto* points = m->store.findProperty<Vector3<float>>(POINT_KEY);
        if (points == nullptr)
            continue;
        const auto* normals = m->store.findProperty<Vector3<float>>(NORMAL_KEY);
        std::array<const PropertyDataVector<Vector2<float>>*, Mesh::UV_SET_COUNT> uvs{};
        for (std::size_t j = 0; j < Mesh::UV_SET_COUNT; ++j)
            uvs[j] = m->store.findProperty<Vector2<float>>(FIRST_UV_KEY + static_cast<std::int32_t>(j));
        const auto firstFace = static_cast<std::uint32_t>(mesh->faces.size());
        for (const MultiPolygon::Ring& ring : m->rings) {
            Mesh::Polygon face;
            for (std::uint32_t k = ring.first; k < ring.first + ring.count; ++k) {
                face.vertexIndices.push_back(static_cast<std::uint32_t>(mesh->vertices.size()));
                mesh->vertices.push_back((*points)[k]);
                if (normals != nullptr) {
                    // Normals and texture coordinates have their own indices, since some polygons
                    // may lack them. If a first polygon has 4 vertices and no normals, the next
                    // one starts at vertex 4 but at normal 0.
                    face.normalIndices.push_back(static_cast<std::uint32_t>(mesh->normals.size()));
                    mesh->normals.push_back((*normals)[k]);
                }
                for (std::size_t j = 0; j < Mesh::UV_SET_COUNT; ++j)
                    if (uvs[j] != nullptr) {
                        face.uvIndices.edit(j).push_back(static_cast<std::uint32_t>(mesh->uvSets[j].size()));
                        mesh->uvSets[j].push_back((*uvs[j])[k]);
                    }
            }
            mesh->faces.push_back(std::move(face));
        }
        // Rings became consecutive faces, the outer one first. With firstFace 3 and two rings, the
        // entries are 3, 4 and HOLE_END; a single ring needs none.
        if (m->rings.size() >= 2) {
            for (std::uint32_t r = 0; r < m->rings.size(); ++r)
                mesh->holes.push_back(firstFace + r);
            mesh->holes.push_back(Mesh::HOLE_END);
        }
    }
    mesh->invalidateCaches();
    mesh->updateFaceNormals();
    mesh->removeSmallFaces(1e-8f, false);
    if (mesh->snapShortEdges(8e-4f) != 0)
        mesh->removeUnusedVertices();
    // The clean-up above can remove every face, and an empty list also ends here, so callers must
    // expect null.
    if (mesh->faces.empty())
        return nullptr;
    return mesh;
}

} // namespace splitarea
