// Extrusion: every face of the shape's geometry becomes a solid made of the reversed face (the
// bottom), a displaced copy (the top) and one quadrilateral per edge between them; holes are
// extruded with their faces and walled. The scope is re-oriented with its y axis along the
// extrusion direction and fitted to the new geometry.
#include "shape/Shape.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/PieceLists.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using util::Matrix;
using util::Mesh;
using V3 = util::Vector3<float>;

namespace {

constexpr float MIN_EXTRUSION = 0.0018f;
constexpr float PLANE_TOLERANCE = 8e-4f;
constexpr float MERGE_TOLERANCE = 0.001f;

enum : unsigned int { ALONG_X = 0, ALONG_Y = 1, FLAT_TOP = 2, ALONG_Z = 3, FACE_NORMAL = 4, VERTEX_NORMAL = 5 };

V3 carriedNormal(const Matrix<float>& cofactor, const V3& n) {
    V3 r = cofactor.transformDirection(n);
    r.normalize(); // (0, 1, 0) when it vanishes
    return r;
}

// Builds the solids of one source mesh in pivot space.
class MeshExtruder {
public:
    MeshExtruder(const Mesh& source, const Matrix<float>& gs, const Matrix<float>& normalMatrix, float u,
                 unsigned int mode, float topLevel, V3& direction, bool& directionSet)
        : source(source), gs(gs), normalMatrix(normalMatrix), u(u), mode(mode), topLevel(topLevel),
          direction(direction), directionSet(directionSet), holeMap(source.holes) {}

    std::unique_ptr<Mesh> build() {
        // A small building's lists fit the ones its thread kept from freed meshes.
        vertices = util::piecelists::vertexList(source.vertices.size() * 2);
        for (const V3& v : source.vertices)
            vertices.push_back(gs.transformPoint(v));
        if (mode != FACE_NORMAL)
            appendTopVertices();

        const std::size_t faceCount = source.faces.size();
        // Every face and hole becomes a bottom, a top and a wall per edge.
        std::size_t made = 0;
        for (const Mesh::Polygon& f : source.faces)
            made += 2 + f.vertexIndices.size();
        faces = util::piecelists::polygonList(made);
        // Where each source face's solid starts, for a source with several face ranges only.
        const bool severalRanges = std::min(source.faceRangeStarts.size(), source.faceRangeMaterials.size()) > 1;
        std::vector<std::int64_t> newStartOfFace(severalRanges ? faceCount : 0, -1);
        for (std::size_t f = 0; f < faceCount; ++f) {
            if (holeMap.findOuterFace(static_cast<std::uint32_t>(f)) != Mesh::HOLE_END)
                continue;
            if (severalRanges)
                newStartOfFace[f] = static_cast<std::int64_t>(faces.size());
            extrudeOuterFace(static_cast<std::uint32_t>(f));
        }

        // The lists move into the mesh: copying them copied every new face's index lists.
        auto mesh = std::make_unique<Mesh>(source.name, std::move(vertices), Mesh::VertexList{}, source.uvSets,
                                           std::move(faces), source.material, std::move(holes));
        assignRanges(*mesh, newStartOfFace);
        return mesh;
    }

    bool needsMerge() const { return flatTopTouches; }

private:
    // The top vertex of every source vertex (all modes but the face-normal one), at index + n.
    void appendTopVertices() {
        const std::size_t n = source.vertices.size();
        std::vector<V3> vertexNormals;
        if (mode == VERTEX_NORMAL) {
            const Mesh::HoleMap primaryHoles(source.holes);
            std::vector<Mesh::IndexList> incidence;
            source.buildVertexPolygonLists(incidence);
            source.computeVertexNormalsFromFaces(primaryHoles, incidence, vertexNormals);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const V3 v = vertices[i];
            switch (mode) {
            case FLAT_TOP: {
                const float rise = topLevel - V3::dot(direction, v);
                if (rise < PLANE_TOLERANCE)
                    flatTopTouches = true;
                vertices.push_back(v + direction * rise);
                break;
            }
            case VERTEX_NORMAL: {
                const V3 m = carriedNormal(normalMatrix, vertexNormals[i]);
                if (!directionSet) {
                    direction = u < 0.f ? -m : m;
                    directionSet = true;
                }
                vertices.push_back(v + m * u);
                break;
            }
            default: vertices.push_back(v + direction * std::fabs(u)); break;
            }
        }
    }

    // Mode 4: new top corners for a polygon, displaced along the face normal of its outer face.
    Mesh::IndexList displacedCorners(const Mesh::Polygon& polygon, const V3& faceNormal) {
        Mesh::IndexList top = util::piecelists::cornerList(polygon.vertexIndices.size());
        for (std::uint32_t c : polygon.vertexIndices) {
            top.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(gs.transformPoint(source.vertices[c]) + faceNormal * u);
        }
        return top;
    }

    Mesh::IndexList shiftedCorners(const Mesh::Polygon& polygon) const {
        const auto n = static_cast<std::uint32_t>(source.vertices.size());
        Mesh::IndexList top = util::piecelists::cornerList(polygon.vertexIndices.size());
        for (std::uint32_t c : polygon.vertexIndices)
            top.push_back(c + n);
        return top;
    }

    // Bottom, top and side walls of one polygon ring; returns the new faces of bottom and top. The
    // sides go to `sides`, which may be the face list itself.
    // The texture index lists of ring that hold indices, into the fresh polygon face: most sets
    // are unused, and assigning all ten was a twentieth of the extrusion.
    static void copyUsedUVIndices(const Mesh::Polygon& ring, Mesh::Polygon& face) {
        for (std::size_t k = 0; k < ring.uvIndices.heldCount(); ++k)
            if (!ring.uvIndices[k].empty())
                face.uvIndices.edit(k) = ring.uvIndices[k];
    }

    // Bottom and top are made in their places in the face list, the top taking the corner list.
    std::pair<std::uint32_t, std::uint32_t> extrudeRing(const Mesh::Polygon& ring, Mesh::IndexList top,
                                                        std::vector<Mesh::Polygon>& sides) {
        const auto bottomIndex = static_cast<std::uint32_t>(faces.size());
        {
            Mesh::Polygon& bottom = faces.emplace_back();
            bottom.vertexIndices = util::piecelists::cornerList(ring.vertexIndices.size());
            bottom.vertexIndices = ring.vertexIndices;
            copyUsedUVIndices(ring, bottom);
            bottom.normal = ring.normal;
            bottom.reverse();
        }
        const auto topIndex = static_cast<std::uint32_t>(faces.size());
        {
            Mesh::Polygon& topFace = faces.emplace_back();
            topFace.vertexIndices = std::move(top);
            copyUsedUVIndices(ring, topFace);
            topFace.normal = ring.normal;
        }

        const std::size_t count = ring.vertexIndices.size();
        // Sides take texture indices from the sets that cover every corner, if there are any.
        bool textured = false;
        for (const Mesh::IndexList& uv : ring.uvIndices.held())
            textured = textured || uv.size() == count;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t j = (i + 1) % count;
            Mesh::Polygon& side = sides.emplace_back();
            side.vertexIndices = util::piecelists::cornerList(4);
            // By index: the sides may go to the face list itself.
            const Mesh::IndexList& topCorners = faces[topIndex].vertexIndices;
            side.vertexIndices = {ring.vertexIndices[i], ring.vertexIndices[j], topCorners[j], topCorners[i]};
            if (textured)
                ring.appendSideUVs(side, i);
        }
        return {bottomIndex, topIndex};
    }

    void extrudeOuterFace(std::uint32_t f) {
        const Mesh::Polygon& outer = source.faces[f];
        V3 faceNormal(0.f, 1.f, 0.f);
        if (mode == FACE_NORMAL) {
            faceNormal = carriedNormal(normalMatrix, outer.normal);
            if (!directionSet) {
                direction = u < 0.f ? -faceNormal : faceNormal;
                directionSet = true;
            }
        }
        auto topOf = [&](const Mesh::Polygon& p) {
            return mode == FACE_NORMAL ? displacedCorners(p, faceNormal) : shiftedCorners(p);
        };

        const Mesh::IndexList* holeList = holeMap.find(f);
        const auto [outerBottom, outerTop] = extrudeRing(outer, topOf(outer), faces);
        if (holeList == nullptr || holeList->empty())
            return;
        std::vector<Mesh::Polygon> sides;
        Mesh::IndexList bottoms{outerBottom};
        Mesh::IndexList tops{outerTop};
        for (std::uint32_t h : *holeList) {
            if (h >= source.faces.size())
                continue;
            const auto [b, t] = extrudeRing(source.faces[h], topOf(source.faces[h]), sides);
            bottoms.push_back(b);
            tops.push_back(t);
        }
        for (Mesh::Polygon& side : sides)
            faces.push_back(std::move(side));
        holes.insert(holes.end(), bottoms.begin(), bottoms.end());
        holes.push_back(Mesh::HOLE_END);
        holes.insert(holes.end(), tops.begin(), tops.end());
        holes.push_back(Mesh::HOLE_END);
    }

    // A range starts at the first new face made from an outer face at or after its source start
    // (a range whose source faces are all holes has no such face and is dropped, so starts and
    // materials stay paired). A source with exactly one range gets that material as its default.
    void assignRanges(Mesh& mesh, const std::vector<std::int64_t>& newStartOfFace) const {
        const std::size_t rangeCount = std::min(source.faceRangeStarts.size(), source.faceRangeMaterials.size());
        if (rangeCount == 0)
            return;
        if (rangeCount == 1) {
            mesh.material = source.faceRangeMaterials[0];
            return;
        }
        for (std::size_t r = 0; r < rangeCount; ++r) {
            const std::size_t begin = source.faceRangeStarts[r];
            const std::size_t end =
                r + 1 < rangeCount ? static_cast<std::size_t>(source.faceRangeStarts[r + 1]) : newStartOfFace.size();
            for (std::size_t f = begin; f < end && f < newStartOfFace.size(); ++f) {
                if (newStartOfFace[f] < 0)
                    continue;
                mesh.faceRangeStarts.push_back(static_cast<std::uint32_t>(newStartOfFace[f]));
                mesh.faceRangeMaterials.push_back(source.faceRangeMaterials[r]);
                break;
            }
        }
    }

    const Mesh& source;
    const Matrix<float>& gs;
    const Matrix<float>& normalMatrix;
    const float u;
    const unsigned int mode;
    const float topLevel;
    V3& direction;
    bool& directionSet;
    const Mesh::HoleMap holeMap;

    Mesh::VertexList vertices;
    Mesh::PolygonList faces;
    Mesh::IndexList holes;
    bool flatTopTouches = false;
};

bool hasFace(const CoreGeometry& geometry) {
    for (const auto& mesh : geometry.meshes)
        if (!mesh->faces.empty())
            return true;
    return false;
}

} // namespace

bool Shape::extrude(double distance, const Matrix<float>& world, std::wstring* errorOut, unsigned int mode) {
    if (!hasFace(*geometry)) {
        if (errorOut != nullptr)
            *errorOut = L"Extrude failed (no faces).";
        return false;
    }
    const auto u = static_cast<float>(distance);
    if (mode != FLAT_TOP && std::fabs(u) < MIN_EXTRUSION)
        return true;

    Matrix<float> gs = getScopeMatrix();
    gs *= geometry->getGeometryToScopeTrafo();
    const Matrix<float> normalMatrix = gs.cofactorMatrix();

    V3 direction(0.f, 0.f, 0.f);
    bool directionSet = false;
    if (mode <= ALONG_Z) {
        Matrix<float> wp;
        Matrix<float>::multiply(wp, world, getPivotMatrix());
        Matrix<float> toPivot;
        wp.invert(toPivot);
        const V3 axis = mode == ALONG_X ? V3(1.f, 0.f, 0.f) : mode == ALONG_Z ? V3(0.f, 0.f, 1.f) : V3(0.f, 1.f, 0.f);
        direction = toPivot.transformDirection(axis);
        direction.normalize();
        if (u < 0.f)
            direction = -direction;
        directionSet = true;
    }

    float topLevel = 0.f;
    if (mode == FLAT_TOP) {
        float lowest = std::numeric_limits<float>::max();
        float highest = -std::numeric_limits<float>::max();
        for (const auto& mesh : geometry->meshes)
            for (const V3& v : mesh->vertices) {
                const float h = V3::dot(direction, gs.transformPoint(v));
                lowest = std::min(lowest, h);
                highest = std::max(highest, h);
            }
        float amount = std::fabs(u);
        if (amount - (highest - lowest) < PLANE_TOLERANCE)
            amount = highest - lowest;
        if (amount < MIN_EXTRUSION)
            return true;
        topLevel = lowest + amount;
    }

    struct Built {
        std::unique_ptr<Mesh> mesh;
        bool merge;
        bool join;
    };
    boost::container::small_vector<Built, 1> built;
    for (const auto& source : geometry->meshes) {
        if (source->isEmpty())
            continue;
        MeshExtruder extruder(*source, gs, normalMatrix, u, mode, topLevel, direction, directionSet);
        std::unique_ptr<Mesh> mesh = extruder.build();
        const bool severalFaces = source->faces.size() > 1;
        built.push_back({std::move(mesh), severalFaces || extruder.needsMerge(), severalFaces});
    }

    // The frame's y axis is the positive axis or the normal: the direction with the sign of u
    // taken back out.
    V3 frameNormal = u < 0.f ? -direction : direction;
    frameNormal.normalize();
    V3 angles;
    Matrix<float> frame;
    buildFrameFromNormal(frameNormal, angles, &frame);
    Matrix<float> toFrame;
    frame.invert(toFrame);

    CoreGeometry::MeshList meshes;
    for (Built& b : built) {
        b.mesh->transform(toFrame);
        if (b.merge)
            b.mesh->mergeVertices(MERGE_TOLERANCE);
        if (b.join)
            b.mesh->joinFacesAcrossSharedEdges(0);
        // A negative distance built the solid inside out.
        if (u < 0.f)
            b.mesh->invertFaces();
        meshes.push_back(std::move(b.mesh));
    }

    setGeometry(CoreGeometryRef(new CoreGeometry("from extrude", std::move(meshes))));
    scopeRotation = angles;
    adaptScopeToGeometry();
    if (u < 0.f)
        mirrorScope(false, true, false);
    return true;
}
