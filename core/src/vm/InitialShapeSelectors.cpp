/*
 * Sorts the edges of an initial shape's faces into street front, left, right and back, and tests
 * directions against that sorting. The constructor runs the street width function for each edge,
 * marks the fronts, spreads left and right from them and makes the rest back. matches and its
 * helpers then only read the result, comparing angles within each face's plane. Building runs rule
 * code on the given processor and can throw.
 */
#include "vm/InitialShapeSelectors.h"

#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/common/StringUtils.h"
#include "vm/Processor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The angle tolerance table's cos(11.25 degrees): normals with a larger |y| face up or down.
constexpr float C11 = 0.98078525f;
constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr float STREET_SIDE_DEGREES = 12.5f;

float degrees(const util::Vector3<float>& a, const util::Vector3<float>& b) {
    return util::Vector3<float>::angle(a, b) * DEGREES_PER_RADIAN;
}

util::Vector3<float> unit(util::Vector3<float> v) {
    v.normalize();
    return v;
}

// The street width of edge `index`: the function called with it, run to its return.
double streetWidth(Processor& processor, const LBC::RuleMethod& method, std::size_t index) {
    OperandStack& stack = processor.operandStack;
    const std::size_t before = stack.height();
    stack.pushDouble(static_cast<double>(index));
    processor.call(method);
    processor.interpret();
    if (stack.height() != before + 1 || stack.tags.back() != OperandStack::TAG_DOUBLE) {
        // Takes the stack back to its height before the call: 5 entries against 3 before drops 2,
        // fewer than 3 drops nothing.
        stack.drop(stack.height() - std::min(stack.height(), before));
        throw util::RuntimeErrorST("street width function '" + util::StringUtils::toUTF8(method.name) +
                                   "' returned no double.");
    }
    return stack.popDouble();
}

} // namespace

InitialShapeSelectors::InitialShapeSelectors(const Shape& initialShape, Processor& processor,
                                             const LBC::RuleMethod& streetWidthMethod) {
    // The merge works on a copy when the geometry is shared: the initial shape keeps its own.
    CoreGeometryRef geometry = initialShape.geometry;
    if (geometry.get() != nullptr && !geometry->meshes.empty()) {
        util::Matrix<float> m = initialShape.getPivotScopeMatrix();
        m *= geometry->getGeometryToScopeTrafo();
        CoreGeometry::mergeMeshes(geometry);
        mesh = geometry->meshes.front()->createTransformedGeometryOnly(m);
    } else {
        // Without any mesh the shape has no faces, and no street selector matches.
        mesh = std::make_unique<util::Mesh>("streets", util::Mesh::VertexList(), util::Mesh::PolygonList());
    }
    const auto& faces = mesh->faces;
    edges.resize(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::size_t n = faces[f].vertexIndices.size();
        std::vector<StreetEdge>& faceEdges = edges[f];
        faceEdges.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const util::Vector3<float>& a = mesh->vertices[faces[f].vertexIndices[i]];
            const util::Vector3<float>& b = mesh->vertices[faces[f].vertexIndices[(i + 1) % n]];
            // The cross product points out of a face that runs counter-clockwise about its normal:
            // an edge along (0,0,1) with face normal (0,1,0) gives (-1,0,0).
            faceEdges[i].normal = unit(util::Vector3<float>::cross(b - a, faces[f].normal));
            if (streetWidth(processor, streetWidthMethod, i) > 0.0)
                faceEdges[i].kind = STREET_FRONT;
        }
        // Needs all fronts of the face in place, because a walk must stop at them and not mark
        // them as sides.
        for (std::size_t j = 0; j < n; ++j) {
            if (faceEdges[j].kind != STREET_FRONT)
                continue;
            const util::Vector3<float> front = edgeDirection(f, j);
            if (faceEdges[(j + n - 1) % n].kind == STREET_UNSET)
                markSideEdges(faceEdges, f, front, (j + n - 1) % n, true);
            // The backward walk may already have taken this edge: in an equilateral triangle with
            // edge 0 as the only front, edges 2 and 1 both turn 120 degrees and become left.
            if (faceEdges[(j + 1) % n].kind == STREET_UNSET)
                markSideEdges(faceEdges, f, front, (j + 1) % n, false);
        }
        // In a rectangle with edge 0 as the only front, edge 3 is left, edge 1 right, and edge 2,
        // turned 180 degrees, becomes back here. A face without a front becomes back all round.
        for (StreetEdge& e : faceEdges)
            if (e.kind == STREET_UNSET)
                e.kind = STREET_BACK;
    }
}

InitialShapeSelectors::~InitialShapeSelectors() = default;

util::Vector3<float> InitialShapeSelectors::edgeDirection(std::size_t face, std::size_t edge) const {
    const auto& indices = mesh->faces[face].vertexIndices;
    const util::Vector3<float>& a = mesh->vertices[indices[edge]];
    const util::Vector3<float>& b = mesh->vertices[indices[(edge + 1) % indices.size()]];
    return unit(b - a);
}

// Walks from `start` away from the street edge while the edges are unset and turn less than
// 135 degrees from its direction; a walk never overwrites a kind.
void InitialShapeSelectors::markSideEdges(std::vector<StreetEdge>& faceEdges, std::size_t face,
                                          const util::Vector3<float>& front, std::size_t start, bool backwards) const {
    const std::size_t n = faceEdges.size();
    std::size_t k = start;
    while (faceEdges[k].kind == STREET_UNSET) {
        // The turn is measured from the front, not from the previous edge: 90 degrees gives 90 >
        // 45 and goes on, 135 gives 45 > 45 and stops. The negated test also stops on NaN.
        if (!(180.f - degrees(front, edgeDirection(face, k)) > 45.f))
            return;
        faceEdges[k].kind = backwards ? STREET_LEFT : STREET_RIGHT;
        k = backwards ? (k + n - 1) % n : (k + 1) % n;
    }
}

util::Vector3<float> InitialShapeSelectors::inFacePlane(const util::Vector3<float>& v, std::size_t face) const {
    const util::Vector3<float>& n = mesh->faces[face].normal;
    // Removes the part along the unit face normal: with n (0,1,0), (0.6,0.8,0) leaves (0.6,0,0),
    // which becomes (1,0,0).
    return unit(v - n * util::Vector3<float>::dot(n, v));
}

bool InitialShapeSelectors::nearestEdgeHasKind(const util::Vector3<float>& v, std::int32_t kind) const {
    float best = 3.4028235e38f;
    std::int32_t bestKind = STREET_UNSET;
    for (std::size_t f = 0; f < edges.size(); ++f) {
        const util::Vector3<float> w = inFacePlane(v, f);
        for (const StreetEdge& e : edges[f]) {
            const float a = degrees(e.normal, w);
            // Strictly smaller, so among equal angles the first edge in face order decides. No
            // angle is too large to be nearest.
            if (a < best) {
                best = a;
                bestKind = e.kind;
            }
        }
    }
    return bestKind == kind;
}

// With front false, left, right and back edges all count. One direction can satisfy both settings:
// 10 degrees from a front normal and 10 from a side normal is within the limit twice.
bool InitialShapeSelectors::anyEdgeWithin(const util::Vector3<float>& v, bool front) const {
    for (std::size_t f = 0; f < edges.size(); ++f) {
        const util::Vector3<float> w = inFacePlane(v, f);
        for (const StreetEdge& e : edges[f])
            if ((e.kind == STREET_FRONT) == front && degrees(e.normal, w) < STREET_SIDE_DEGREES)
                return true;
    }
    return false;
}

bool InitialShapeSelectors::matches(std::int32_t code, const util::Vector3<float>& normal) const {
    // Decided before the code is looked at, so a normal facing up or down gives false even for an
    // illegal code.
    if (std::fabs(normal.y) > C11)
        return false;
    switch (code) {
    case 1: return anyEdgeWithin(normal, true);
    case 2: return anyEdgeWithin(normal, false);
    // These codes are passed on as edge kinds, which works only while the street kinds have the
    // values 3 to 6.
    case 3:
    case 4:
    case 5:
    case 6: return nearestEdgeHasKind(normal, code);
    case 7: return nearestEdgeHasKind(normal, STREET_LEFT) || nearestEdgeHasKind(normal, STREET_RIGHT);
    default: throw std::runtime_error("Illegal street selector!");
    }
}
