// convexify: each concave face and each face with holes is laid into its plane, cut into convex
// pieces and rebuilt with the source face's material, normals and texture coordinates; convex
// faces without holes are copied as they are.
#include "builtins/Convexify.h"

#include "shape/Shape.h"
#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/FaceFrames.h"
#include "util/mesh/PlanarFaceFrame.h"
#include "util/mesh/Triangulator.h"
#include "util/poly2d/ConvexDecomposition.h"
#include "vm/Processor.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

using util::Matrix;
using util::Mesh;
using V3 = util::Vector3<float>;
using Polygon = util::Polygon2DUtils::Polygon2dWithHoles;

constexpr double STRAIGHT_CORNER_RADIANS = 0.03490658503988659; // 2 degrees

// Face `face` of m in the frame f: its ring in the frame's x-y plane, nearly straight corners
// dropped; the mean height goes to `height` when asked.
util::Polygon2dPtr flatRing(const Mesh& m, const Mesh::Polygon& face, const Matrix<float>& f, float* height) {
    // The sum runs over all corners before any are dropped, so heights 2.00, 2.02 and 2.01 give
    // 2.01. An empty face would divide by zero when the height is wanted; the caller asks for it
    // only on faces with at least 3 vertices.
    auto ring = std::make_shared<util::Polygon2d>();
    float sum = 0.f;
    for (std::uint32_t v : face.vertexIndices) {
        const V3 p = f.transformPoint(m.vertices[v]);
        ring->points.emplace_back(p.x, p.y);
        sum += p.z;
    }
    if (height != nullptr)
        *height = sum / static_cast<float>(face.vertexIndices.size());
    ring->simplifyByAngle(STRAIGHT_CORNER_RADIANS);
    return ring;
}

// Adds fresh vertices to m and returns a face that refers to them, so the face must go into the
// same mesh. With 4 vertices already present, a triangle gets corners 4, 5 and 6. `back` must undo
// the frame that flattened the ring.
Mesh::Polygon liftedFace(const util::Polygon2d& ring, float height, const Matrix<float>& back, Mesh& m) {
    Mesh::IndexList corners;
    for (const util::Vector2<float>& p : ring.points) {
        corners.push_back(static_cast<std::uint32_t>(m.vertices.size()));
        m.vertices.push_back(back.transformPoint(V3(p.x, p.y, height)));
    }
    return Mesh::Polygon(corners);
}

// The pieces as faces in the world of `source` (holes in the table), with the source face's
// name and material and its corner attributes carried over.
std::unique_ptr<Mesh> rebuildFace(util::Triangulator& triangulator, const Mesh& w, const Mesh::HoleMap& holeMap,
                                  std::uint32_t j, const std::vector<util::Polygon2dWithHolesPtr>& pieces, float height,
                                  const Matrix<float>& back) {
    // The source face is extracted with its holes as a small mesh of its own, where it is face 0;
    // the attributes are later transferred from this frame.
    const std::unique_ptr<Mesh> e = Mesh::extractFaceWithHoles(w, holeMap, j);
    const util::PlanarFaceFrame frame(triangulator, *e, 0);
    auto m = std::make_unique<Mesh>(e->name, e->material);
    for (const util::Polygon2dWithHolesPtr& piece : pieces) {
        // Taken before the push, so it is the index the outer ring is about to get.
        const auto outer = static_cast<std::uint32_t>(m->faces.size());
        m->faces.push_back(liftedFace(*piece->outer, height, back, *m));
        if (piece->holes.empty())
            continue;
        // A group in the hole table is the outer face, its holes and the end mark. A first piece
        // with two holes writes 0, 1, 2, HOLE_END, and the next piece starts at face 3. Pieces
        // without holes get no group.
        m->holes.push_back(outer);
        for (const util::Polygon2dPtr& hole : piece->holes) {
            m->holes.push_back(static_cast<std::uint32_t>(m->faces.size()));
            m->faces.push_back(liftedFace(*hole, height, back, *m));
        }
        m->holes.push_back(Mesh::HOLE_END);
    }
    // The faces are complete by now; UV sets and normals are prepared first, so that the transfer
    // works on a mesh that already has them.
    m->allocateUVSets();
    m->updateFaceNormals();
    util::MeshAttributeTransfer(frame, m);
    return m;
}

bool hasFaces(const CoreGeometry& g) {
    return std::any_of(g.meshes.begin(), g.meshes.end(),
                       [](const std::unique_ptr<Mesh>& m) { return !m->faces.empty(); });
}

} // namespace

// The first entry of each group is the outer face and isn't counted. The table 0, 1, 2, HOLE_END,
// 3, 4, HOLE_END gives 3 holes.
std::uint64_t countHoles(const Shape& shape) {
    std::uint64_t count = 0;
    for (const std::unique_ptr<Mesh>& m : shape.geometry->meshes) {
        bool inGroup = false;
        for (std::uint32_t entry : m->holes) {
            if (entry == Mesh::HOLE_END)
                inGroup = false;
            else if (inGroup)
                ++count;
            else
                inGroup = true;
        }
    }
    return count;
}

// Replaces the shape's geometry with convex pieces. The result is false when there are no faces or
// a split failed; a face with fewer than 3 vertices only causes a warning.
bool Processor::convexifyShape(Shape& shape, double maxCutLength) {
    CoreGeometry& geometry = *shape.geometry;
    // With nothing concave and no holes the geometry is left untouched, which also covers a
    // geometry without meshes.
    if (std::none_of(geometry.meshes.begin(), geometry.meshes.end(),
                     [](const std::unique_ptr<Mesh>& m) { return m->isConcave(); }) &&
        countHoles(shape) == 0)
        return true;
    if (!hasFaces(geometry)) {
        addWarning(L"splitToConvexPolys() failed (no faces).");
        return false;
    }
    // Includes the shape's size, so the cut length and the tolerances below apply to the scaled
    // geometry.
    Matrix<float> t;
    Matrix<float>::multiply(t, shape.getSizeMatrix(), geometry.getGeometryToScopeTrafo());
    const auto limit = static_cast<float>(maxCutLength);
    bool result = true;
    // Created at the first face that needs rebuilding and then reused for all meshes, so convex
    // faces don't pay for it.
    std::unique_ptr<util::Triangulator> triangulator;
    CoreGeometry::MeshList out;
    for (const std::unique_ptr<Mesh>& source : geometry.meshes) {
        if (source->faces.empty())
            continue;
        const Mesh w(*source, t);
        auto r = std::make_unique<Mesh>(source->name);
        const Mesh::HoleMap holeMap(w.holes);
        for (std::uint32_t j = 0; j < w.faces.size(); ++j) {
            // A hole is handled together with its outer face; without this skip it would also come
            // out as a solid face.
            if (holeMap.findOuterFace(j) != Mesh::HOLE_END)
                continue;
            const Mesh::Polygon& face = w.faces[j];
            if (face.vertexIndices.size() < 3) {
                addWarning(L"splitToConvexPolys() failed (invalid Polygon - only " +
                           std::to_wstring(face.vertexIndices.size()) + L" vertices).");
                continue;
            }
            const Mesh::IndexList* holes = holeMap.find(j);
            const bool withHoles = holes != nullptr && !holes->empty();
            if (!withHoles && !w.isFaceConcave(face)) {
                r->append(*Mesh::extractFace(w, j), true);
                continue;
            }
            Matrix<float> f;
            // The frame turns the face normal to the z axis, so x and y describe the face and z
            // its height. It is a rotation, so its transpose takes the pieces back.
            util::makeFrameFromNormal(f, face.normal, 0);
            auto polygon = std::make_shared<Polygon>();
            float height = 0.f;
            polygon->outer = flatRing(w, face, f, &height);
            // Holes pass no height pointer: all rings are lifted to the outer ring's mean height,
            // so the rebuilt pieces share one plane.
            if (withHoles)
                for (std::uint32_t h : *holes)
                    polygon->holes.push_back(flatRing(w, w.faces[h], f, nullptr));
            std::vector<util::Polygon2dWithHolesPtr> pieces;
            // A face that can't be split is left out of the new mesh, but the loop goes on and the
            // geometry is still replaced, even though the result is false.
            if (!util::splitToConvexPolys(polygon, limit, pieces)) {
                addWarning(L"splitToConvexPolys() failed on face " + std::to_wstring(j) + L".");
                result = false;
                continue;
            }
            if (!triangulator)
                triangulator = std::make_unique<util::Triangulator>();
            r->append(*rebuildFace(*triangulator, w, holeMap, j, pieces, height, util::transposedRotation(f)), true);
        }
        r->removeCollinearVertices(2.f, false, nullptr, false);
        // Each rebuilt piece brought its own vertices, so points along the cuts exist more than
        // once until they are merged here.
        r->mergeVertices(8e-4f, 0, 0, false, nullptr, true, false, nullptr);
        out.push_back(std::move(r));
    }
    // The reference `geometry` must not be used after this, as the shape may have released the old
    // one. The scope is adapted afterwards because the new vertices already contain the
    // transformation t.
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("SplitToConvex", std::move(out))));
    shape.adaptScopeToGeometry();
    return result;
}
