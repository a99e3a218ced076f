// The successor shape of one component-split piece: seated on the face, edge or point, with the
// piece (and the face's holes) as its own geometry in its new pivot space.
#include "shape/Shape.h"

#include "shape/FaceTrimPlaneInputs.h"
#include "shape/PiecePlacement.h"
#include "util/RuntimeErrorST.h"
#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/PieceLists.h"

#include <boost/container/small_vector.hpp>

using util::Matrix;
using util::Mesh;
using util::Vector3;

namespace {

constexpr char PIECE_GEOMETRY_NAME[] = "from component split";

CoreGeometryRef pieceGeometry(std::unique_ptr<Mesh> mesh) {
    return CoreGeometryRef(new CoreGeometry(PIECE_GEOMETRY_NAME, std::move(mesh)));
}

} // namespace

// The new shape starts as a copy of this one and is then seated by corner count: one corner as a
// point, two as an edge, more as a face. Null comes back when the seating refuses the piece, so
// callers have to test the result; a polygon without corners throws instead.
std::unique_ptr<Shape> Shape::polyToShape(const Mesh& mesh, const Mesh::Polygon& polygon, std::size_t polygonIndex,
                                          const std::shared_ptr<FaceTrimPlaneInputs>& trimPlaneInputs,
                                          const PiecePlacement* placement) {
    // With a placement handed in, the matrix products and cofactors are not computed again, which
    // pays off when many pieces share one. The local object has to live as long as the reference
    // bound to it below.
    const PiecePlacement own = placement != nullptr ? PiecePlacement() : piecePlacement();
    const PiecePlacement& seat = placement != nullptr ? *placement : own;
    const Matrix<float>& m = seat.matrix;
    auto shape = std::make_unique<Shape>(*this, true, WithoutTrimPlanes{});

    const std::size_t n = polygon.vertexIndices.size();
    if (n == 0)
        throw util::RuntimeErrorST("Shape::polyToShape() : polygon with 0 vertices!");
    const Vector3<float> up(0.f, 0.f, 1.f);
    if (n == 1) {
        if (!shape->setScopeFromPoint(mesh.vertices, m, polygon, false, 2))
            return nullptr;
        shape->setGeometry(pieceGeometry(
            std::make_unique<Mesh>(mesh.name, Mesh::VertexList{{0.f, 0.f, 0.f}}, Mesh::PolygonList(),
                                   Mesh::PolygonList{Mesh::Polygon(0u, up)}, util::makeDefaultMeshMaterial())));
    } else if (n == 2) {
        if (!shape->setScopeFromEdge(mesh.vertices, m, polygon, 2))
            return nullptr;
        // The edge is stored with unit length along x, whatever its length in the source mesh.
        shape->setGeometry(pieceGeometry(std::make_unique<Mesh>(
            mesh.name, Mesh::VertexList{{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}}, Mesh::PolygonList{Mesh::Polygon(0u, 1u, up)},
            Mesh::PolygonList(), util::makeDefaultMeshMaterial())));
    } else {
        // Each corner placed once, for the frame and for the piece's outer ring.
        boost::container::small_vector<Vector3<float>, 8> corners(n);
        for (std::size_t k = 0; k < n; ++k)
            corners[k] = m.transformPoint(mesh.vertices[polygon.vertexIndices[k]]);
        // Convention 2 from corner 0 puts the pivot on the first corner, x along the frame's edge
        // direction and z along the normal. With no extra depth, a face thinner than 4e-4 gets
        // scope depth 0. Faces whose edges are all shorter than 8e-4 are refused.
        if (!shape->setScopeFromCorners(corners.data(), n, m, polygon.normal, 0, 2, 0.f, &seat.cofactors))
            return nullptr;
        // Has to follow the seating, which writes the new pivot position and orientation.
        const Matrix<float> newPivot = shape->getPivotMatrix();
        if (trimPlaneInputs && trimPlaneInputs->size > 0.0)
            shape->trimPlanes = pendingFaceTrimPlanes(trimPlaneInputs, mesh, polygonIndex, newPivot, m);
        // The extraction reads the face by index, while the placed corners belong to the polygon
        // passed in. They are reused only if both are the same object; otherwise the extraction
        // places the corners itself.
        const bool ownFace = polygonIndex < mesh.faces.size() && &mesh.faces[polygonIndex] == &polygon;
        shape->setGeometry(pieceGeometry(extractFaceInPivotSpace(mesh, polygonIndex, newPivot, m, shape->pivotPosition,
                                                                 ownFace ? corners.data() : nullptr)));
    }
    return shape;
}

PiecePlacement Shape::piecePlacement() const {
    PiecePlacement placement;
    placement.matrix = getPivotMatrix();
    placement.matrix *= getScopePlacement();
    // Cofactors keep normals perpendicular under uneven scaling: scaling x by 2 turns normal
    // (1,1,0) into (1,2,0), still at right angles to the tangent (1,-1,0), which became (2,-1,0).
    placement.cofactors = placement.matrix.cofactorMatrix();
    return placement;
}

// Corners go through m, then into the pivot's frame by subtracting the pivot position and undoing
// the rotation of q. If placedCorners is given, it must hold the outer ring's corners in order,
// already transformed by m; holes are transformed here.
std::unique_ptr<Mesh> Shape::extractFaceInPivotSpace(const Mesh& mesh, std::size_t faceIndex, const Matrix<float>& q,
                                                     const Matrix<float>& m, const Vector3<float>& pivotPosition,
                                                     const Vector3<float>* placedCorners) {
    const std::uint32_t face = static_cast<std::uint32_t>(faceIndex);
    const std::size_t holeCount = mesh.getFaceHoleCount(face);
    // The lists are built in the piece itself: a piece per face is the component split's hot path.
    auto piece = std::make_unique<Mesh>(mesh.name, mesh.getFaceMaterial(faceIndex));
    Mesh::VertexList& vertices = piece->vertices;
    Mesh::UVSetList& uvSets = piece->uvSets;
    Mesh::PolygonList& polygons = piece->faces;
    std::size_t cornerCount = mesh.faces[faceIndex].vertexIndices.size();
    for (std::uint32_t i = 0; i < holeCount; ++i)
        cornerCount += mesh.faces[mesh.getFaceHoleIndex(face, i)].vertexIndices.size();
    vertices = util::piecelists::vertexList(cornerCount);
    polygons = util::piecelists::polygonList(holeCount + 1);

    // The transpose undoes a rotation without a general inversion; the translation is handled by
    // the subtraction at each corner.
    const Matrix<float> inverseRotation = util::transposedRotation(q);
    // Without any coordinate no set can be copied: most meshes have none.
    bool textured = false;
    for (const Mesh::UVSet& set : mesh.uvSets)
        textured = textured || !set.empty();
    // Ring 0 is the outer face and ring s is hole s - 1, so polygon positions match the hole list
    // written at the end.
    for (std::uint32_t s = 0; s <= holeCount; ++s) {
        const Mesh::Polygon& source = mesh.faces[s == 0 ? faceIndex : mesh.getFaceHoleIndex(face, s - 1)];
        const std::size_t n = source.vertexIndices.size();
        Mesh::Polygon& polygon = polygons.emplace_back();
        polygon.vertexIndices = util::piecelists::cornerList(n);
        polygon.normal = {0.f, 0.f, 1.f};
        // The sets whose indices cover every corner and stay inside the set; most faces have none.
        std::size_t copiedSets[Mesh::UV_SET_COUNT];
        std::size_t copiedCount = 0;
        for (std::size_t k = 0; textured && k < Mesh::UV_SET_COUNT && k < mesh.uvSets.size(); ++k) {
            const auto& indices = source.uvIndices[k];
            // An empty ring would otherwise pass the size test with an empty index list.
            if (n == 0 || indices.size() != n)
                continue;
            const std::size_t setSize = mesh.uvSets[k].size();
            bool inside = true;
            for (std::uint32_t i : indices)
                inside = inside && i < setSize;
            // One index out of range drops the whole set for this ring; other rings may still copy
            // theirs.
            if (!inside)
                continue;
            polygon.uvIndices.edit(k).reserve(n);
            copiedSets[copiedCount++] = k;
        }
        // Every corner gets a vertex of its own, even where the source shares one.
        const Vector3<float>* placed = s == 0 ? placedCorners : nullptr;
        for (std::size_t c = 0; c < n; ++c) {
            const Vector3<float> corner =
                placed != nullptr ? placed[c] : m.transformPoint(mesh.vertices[source.vertexIndices[c]]);
            vertices.push_back(inverseRotation.transformDirection(corner - pivotPosition));
            // Indices run on across rings: after an outer ring of 4 corners, a triangular hole
            // gets 4, 5 and 6.
            polygon.vertexIndices.push_back(static_cast<std::uint32_t>(vertices.size() - 1));
            for (std::size_t j = 0; j < copiedCount; ++j) {
                const std::size_t k = copiedSets[j];
                uvSets[k].push_back(mesh.uvSets[k][source.uvIndices[k][c]]);
                // Counted in the set itself, not in the vertices: if the 4-corner outer ring
                // skipped this set, a triangular hole has vertices 4 to 6 but coordinates 0 to 2.
                polygon.uvIndices.edit(k).push_back(static_cast<std::uint32_t>(uvSets[k].size() - 1));
            }
        }
    }
    if (holeCount > 0) {
        // The outer face comes first, then its holes, then the end mark: two holes give 0, 1, 2,
        // HOLE_END. Without holes the list stays empty.
        for (std::uint32_t i = 0; i <= holeCount; ++i)
            piece->holes.push_back(i);
        piece->holes.push_back(Mesh::HOLE_END);
    }
    piece->updateFaceNormals();
    return piece;
}
