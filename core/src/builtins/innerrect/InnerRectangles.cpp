// The inner-rectangle worker, its angle driver and the edge directions of the edge alignment.
#include "builtins/innerrect/InnerRectangles.h"

#include "builtins/setback/SetbackFace.h"
#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/FaceFrames.h"
#include "util/mesh/PlanarFaceFrame.h"
#include "util/poly2d/ConvexDecomposition.h"
#include "util/poly2d/LargestRectangle.h"
#include "util/poly2d/inscribed/InscribedRectangle.h"
#include "vm/ProcRunCache.h"
#include "vm/Processor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace innerrect {

namespace {

using util::Matrix;
using util::Mesh;
using util::Polygon2d;
using V2 = util::Vector2<float>;
using V3 = util::Vector3<float>;
using PolygonWithHoles = util::Polygon2DUtils::Polygon2dWithHoles;

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// 0.1 degrees in radians, the distance under which two edge directions count as one.
constexpr double TENTH_DEGREE = 0.0017453292519943296;
constexpr double HALF_PI = 1.5707963267948966;
// Smallest width and height of a whole-face candidate; the convex-piece search does not apply it.
constexpr double MIN_CANDIDATE_SIDE = 0.005;

// The corners of the face moved by F into (x, y); returns the mean plane height.
float projectFaceToPlane(const Mesh::Polygon& face, const Mesh::VertexList& vertices, const Matrix<float>& frame,
                         std::vector<V2>& out) {
    // Cleared first so that the caller can reuse one buffer for the outer ring and each hole.
    out.clear();
    float height = 0.f;
    for (std::uint32_t v : face.vertexIndices) {
        const V3 q = frame.transformPoint(vertices[v]);
        out.emplace_back(q.x, q.y);
        height += q.z;
    }
    // Corners at 2.0, 2.0, 2.1 and 2.1 give 2.05; an empty face gives 0 instead of dividing by
    // zero.
    return face.vertexIndices.empty() ? 0.f : height / static_cast<float>(face.vertexIndices.size());
}

// The whole-face search drops points by a small distance, the convex search by an angle of 2
// degrees (0.0349 radians).
void clean(Polygon2d& ring, Algorithm algorithm) {
    if (algorithm == Algorithm::WHOLE_FACE)
        ring.simplifyByDistance(2.5e-5);
    else
        ring.simplifyByAngle(0.03490658503988659);
}

// Collinear corners count as convex.
bool isConvexIn3D(const Mesh& mesh, const Mesh::Polygon& face, const V3& normal) {
    // Each corner's turn is the cross product of its two edges, measured against the face normal.
    // One negative value makes the face concave; the index adds n before subtracting so that it
    // cannot wrap below zero at j = 0.
    const std::size_t n = face.vertexIndices.size();
    for (std::size_t j = 0; j < n; ++j) {
        const V3& prev = mesh.vertices[face.vertexIndices[(j + n - 1) % n]];
        const V3& at = mesh.vertices[face.vertexIndices[j]];
        const V3& next = mesh.vertices[face.vertexIndices[(j + 1) % n]];
        if (V3::dot(normal, V3::cross(at - prev, next - at)) < 0.f)
            return false;
    }
    return true;
}

// Two leading points at the origin, or fewer than two points, stand for "nothing found". The test
// decides on a second search and later filters the candidates.
bool isNoRectangle(const Polygon2d& candidate) {
    const V2 zero(0.f, 0.f);
    return candidate.points.size() < 2 || (candidate.points[0] == zero && candidate.points[1] == zero);
}

// The unit scope axis that dominates the normal, signed like it (0 where the component is 0).
V3 dominantAxis(const V3& n) {
    // The strict comparisons settle ties: a normal of (0, 0.7, 0.7) gives the y axis, and (0.7, 0,
    // 0.7) the x axis.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const auto sign = [](float v) { return v > 0.f ? 1.f : v < 0.f ? -1.f : 0.f; };
    if (az > ax && az > ay)
        return {0.f, 0.f, sign(n.z)};
    if (ay > ax)
        return {0.f, sign(n.y), 0.f};
    return {sign(n.x), 0.f, 0.f};
}

} // namespace

// Adds to the list without clearing it, so the outer ring and the holes of one face can share
// their directions.
void collectEdgeDirections(const Polygon2d& ring, Angles& angles, double minimumLength) {
    const std::size_t n = ring.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V2& p = ring.points[i];
        const V2& q = ring.points[(i + 1) % n];
        const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // The floor of 1e-25 keeps zero-length edges out of the division below even when the
        // minimum length is 0.
        if (length < std::max(1e-25, minimumLength))
            continue;
        const double c = std::acos(dx / length);
        // The result is the turn that makes the edge parallel to an axis. An edge rising at 30
        // degrees gives 180 - 30 = 150, folded to 60, and 30 + 60 is a right angle; one falling at
        // 30 degrees gives 30.
        const double angle = dy / length > 0.0 ? std::fmod(M_PI - c, HALF_PI) : std::fmod(c, HALF_PI);
        bool found = false;
        for (auto& [e, l] : angles) {
            const double d = std::fabs(angle - e);
            // The second test joins directions across the fold: 0.02 and 89.95 degrees differ by
            // 89.93, but are only 0.07 apart as quarter-turn directions.
            if (d < TENTH_DEGREE || HALF_PI - d < TENTH_DEGREE) {
                if (length > l)
                    e = angle, l = length;
                found = true;
                break;
            }
        }
        if (!found)
            angles.emplace_back(angle, length);
    }
}

// The cost adds the distances start to a and end to b, so direction counts. For a-b from (0,0) to
// (4,0), the edge (1,1)-(3,1) costs about 2.8 and the reversed edge (3,2)-(1,2) about 7.2.
void rotateStartToEdge(Polygon2d& rectangle, const V2& a, const V2& b) {
    const std::size_t k = rectangle.points.size();
    if (k == 0)
        return;
    std::size_t best = 0;
    float bestCost = FLT_MAX;
    for (std::size_t j = 0; j < k; ++j) {
        const V2& p = rectangle.points[j];
        const V2& q = rectangle.points[(j + 1) % k];
        const float cost = std::hypot(p.x - a.x, p.y - a.y) + std::hypot(q.x - b.x, q.y - b.y);
        if (cost < bestCost) {
            bestCost = cost;
            best = j;
        }
    }
    // A cyclic shift changes only the starting corner; shape and winding stay.
    std::rotate(rectangle.points.begin(), rectangle.points.begin() + static_cast<std::ptrdiff_t>(best),
                rectangle.points.end());
}

// Tries each angle by turning a copy of the polygon, searching for an axis-parallel rectangle and
// turning the result back. Convex pieces give one candidate per piece and angle, possibly an empty
// one; the whole-face search gives at most one per polygon.
std::vector<Polygon2d> findLargestInnerRectangles(const std::vector<std::shared_ptr<PolygonWithHoles>>& polygons,
                                                  const Angles& angles, Algorithm algorithm, std::int32_t alignment) {
    std::vector<Polygon2d> candidates;
    // One record over every angle of every polygon: a later search counts only when it beats it.
    util::InscribedRectangle best;
    for (const auto& polygon : polygons) {
        bool stored = false;
        for (const auto& [angle, length] : angles) {
            const double degrees = angle * DEGREES_PER_RADIAN;
            // A deep copy, because rotate works in place and the unturned ring is needed for the
            // next angle and for the edge alignment.
            auto outer = std::make_shared<Polygon2d>(*polygon->outer);
            outer->rotate(degrees);
            if (algorithm == Algorithm::CONVEX_PIECES) {
                Polygon2d found = util::findLargestRectangleInConvexPolygon(outer, false);
                // The second search, with the flag set, runs only when the first came back empty.
                if (isNoRectangle(found))
                    found = util::findLargestRectangleInConvexPolygon(outer, true);
                found.rotate(-degrees);
                candidates.push_back(std::move(found));
                continue;
            }
            // The holes must turn by the same angle as the outer ring, or they would no longer lie
            // where they cut into it.
            PolygonWithHoles turned;
            turned.outer = outer;
            for (const auto& hole : polygon->holes) {
                auto h = std::make_shared<Polygon2d>(*hole);
                h->rotate(degrees);
                turned.holes.push_back(std::move(h));
            }
            if (!util::findLargestInscribedRectangle(turned, best))
                continue;
            // Slivers do not become candidates; a 10 by 0.004 rectangle is dropped despite its
            // length.
            if (best.maxX - best.minX < MIN_CANDIDATE_SIDE || best.maxY - best.minY < MIN_CANDIDATE_SIDE)
                continue;
            Polygon2d found = best.toPolygon();
            found.rotate(-degrees);
            // Within one polygon a later hit has beaten the earlier one, so it takes its place.
            if (stored)
                candidates.back() = std::move(found);
            else
                candidates.push_back(std::move(found));
            stored = true;
        }
        // Compares with the unturned outer ring, which works only because the candidate has been
        // turned back by now.
        if (alignment == EDGE && !candidates.empty() && polygon->outer->points.size() >= 2)
            rotateStartToEdge(candidates.back(), polygon->outer->points[0], polygon->outer->points[1]);
    }
    return candidates;
}

// Lays each face into a plane frame, searches there, and moves the results back to the scope
// frame. A null list in either output means that kind of piece is not wanted. Faces that fail do
// not stop the others; they only affect the return value or raise a warning.
bool computeInnerRectangles(Processor& p, Algorithm algorithm, std::int32_t alignment, FrameAxis frameAxis,
                            Output rectangles, Output remainders) {
    bool result = true;
    util::Triangulator& triangulator = p.scratch->getTriangulator();
    const std::vector<std::unique_ptr<Mesh>> copies = setback::scopeFrameMeshes(p);
    const std::size_t count = copies.size();
    // Passes on the index of the source mesh and the mesh count, so that pieces are filed by the
    // mesh they came from.
    const auto collect = [&](Output out, std::unique_ptr<Mesh> piece, std::size_t slot) {
        setback::collectPiece(*out.list, std::move(piece), slot, count, out.merge);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const Mesh& w = *copies[i];
        const Mesh::HoleMap holeMap(w.holes);
        for (std::uint32_t f = 0; f < w.faces.size(); ++f) {
            // Hole faces are not processed by themselves; they are read as rings of their outer
            // face further down.
            if (holeMap.findOuterFace(f) != Mesh::HOLE_END)
                continue;
            const std::size_t corners = w.faces[f].vertexIndices.size();
            if (corners < 3) {
                p.addWarning(L"innerRectangle() failed (invalid Polygon - only " + std::to_wstring(corners) +
                             L" vertices).");
                // Skipped with a warning but without turning the result false.
                continue;
            }
            // A separate mesh with the face at index 0. It also serves as the fallback piece and
            // as the source of the attributes, so it has to stay unchanged until then.
            std::unique_ptr<Mesh> e = Mesh::extractFaceWithHoles(w, holeMap, f);
            const V3 normal = e->faces[0].normal;
            Matrix<float> frame;
            if (frameAxis == FrameAxis::FACE_NORMAL) {
                util::makeFrameFromNormal(frame, normal, 0);
            } else {
                const V3 axis = dominantAxis(normal);
                if (std::fabs(V3::dot(normal, axis)) < std::cos(1.5620697f)) {
                    if (rectangles.list != nullptr)
                        p.addWarning(L"innerRectangle(): Face almost vertical. No inner rectangle generated.");
                    // The whole face becomes remainder, as no rectangle is taken from it. Moving e
                    // away is fine only because the loop continues at once.
                    if (remainders.list != nullptr)
                        collect(remainders, std::move(e), i);
                    continue;
                }
                util::makeFrameFromNormal(frame, axis, 0);
            }

            std::vector<V2> points;
            // The mean height is kept because the search is flat; the rectangle is put back at
            // this level.
            const float height = projectFaceToPlane(w.faces[f], w.vertices, frame, points);
            auto polygon = std::make_shared<PolygonWithHoles>();
            polygon->outer = std::make_shared<Polygon2d>(points);
            clean(*polygon->outer, algorithm);
            Angles angles;
            // Only edges of at least a quarter of the longest one propose an angle: with a longest
            // edge of 20, those from 5 up. Lengths are taken after the cleaning, so points it
            // removed do not split an edge.
            if (alignment == EDGE)
                collectEdgeDirections(*polygon->outer, angles, 0.25 * polygon->outer->getLongestEdgeLength());
            else
                angles.emplace_back(0.0, 0.0);
            if (const Mesh::IndexList* holes = holeMap.find(f)) {
                for (std::uint32_t h : *holes) {
                    projectFaceToPlane(w.faces[h], w.vertices, frame, points);
                    auto ring = std::make_shared<Polygon2d>(points);
                    clean(*ring, algorithm);
                    // A hole is measured against its own longest edge, so a small hole can still
                    // add directions.
                    if (alignment == EDGE)
                        collectEdgeDirections(*ring, angles, 0.25 * ring->getLongestEdgeLength());
                    polygon->holes.push_back(std::move(ring));
                }
            }

            std::vector<std::shared_ptr<PolygonWithHoles>> pieces;
            // Whole faces are never split, since that search handles holes itself. In the convex
            // mode a hole or one concave corner forces the split.
            if (algorithm == Algorithm::WHOLE_FACE || (polygon->holes.empty() && isConvexIn3D(w, w.faces[f], normal))) {
                pieces.push_back(polygon);
            } else if (!util::splitToConvexPolys(polygon, FLT_MAX, pieces) || pieces.empty()) {
                p.addWarning(L"innerRectangle(): splitToConvexPolys() failed on face " + std::to_wstring(f) + L".");
                result = false;
                // Drops partial pieces, so no candidate arises and the face takes the fallback
                // path below.
                pieces.clear();
            }

            const std::vector<Polygon2d> candidates = findLargestInnerRectangles(pieces, angles, algorithm, alignment);
            // Points into candidates, which therefore must stay unmodified for as long as chosen
            // is in use.
            std::vector<const Polygon2d*> usable;
            for (const Polygon2d& c : candidates)
                if (!isNoRectangle(c))
                    usable.push_back(&c);
            // A lone candidate is taken without looking at its area.
            const Polygon2d* chosen = usable.size() == 1 ? usable[0] : nullptr;
            if (usable.size() > 1) {
                // Strict comparison from -1: the first of equal areas wins.
                double largest = -1.0;
                for (const Polygon2d* c : usable)
                    if (c->getSignedArea() > largest) {
                        largest = c->getSignedArea();
                        chosen = c;
                    }
            }
            // Without a rectangle the unchanged face stands in for it in the rectangle list, and
            // nothing goes to the remainders.
            if (chosen == nullptr) {
                result = false;
                if (rectangles.list != nullptr)
                    collect(rectangles, std::move(e), i);
                continue;
            }

            // Starting from a copy of the face keeps the mesh's other data, while the geometry is
            // replaced step by step. The vertices are still in plane coordinates here.
            auto r = std::make_unique<Mesh>(*e);
            r->vertices.clear();
            for (const V2& q : chosen->points)
                r->vertices.emplace_back(q.x, q.y, height);
            // The fixed indices rely on the chosen polygon having four points.
            r->faces.assign(1, Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}));
            r->holes.clear();
            r->normals.clear();
            // The old coordinates belong to the removed vertices; the sets themselves remain, only
            // emptied.
            for (auto& set : r->uvSets)
                set.clear();
            // Needed before the extrusion below, which reads this face normal.
            r->updateFaceNormals();
            // Built from the face in the scope frame, so pieces must be moved back before
            // attributes are transferred through it.
            const util::PlanarFaceFrame planar(triangulator, *e, frameAxis == FrameAxis::FACE_NORMAL ? 0 : 2);
            // For a rotation the transpose is the inverse, so this undoes the frame.
            const Matrix<float> back = util::transposedRotation(frame);

            if (remainders.list != nullptr) {
                // The remainder is the face in plane coordinates, flattened to the height of the
                // rectangle so that both lie in one plane for the cut.
                auto d = std::make_unique<Mesh>(*e, frame);
                for (V3& v : d->vertices)
                    v.z = height;
                // The vertices were edited directly, so cached data would still describe the
                // uneven face.
                d->invalidateCaches();
                // Reaches one unit to either side of the plane, so the flat face passes through
                // the inside of the volume and not along its caps.
                const std::unique_ptr<Mesh> volume = Mesh::extrudeFaceToVolume(*r, 0, r->faces[0].normal, -1.f, 1.f);
                const double before = d->getArea();
                d->cutWithVolume(*volume, nullptr, -30.f, 30.f, 0.005f);
                const double after = d->getArea();
                // A remainder counts only if faces are left and the cut took away at least 0.001
                // of area. A face of 50 cut down to 20 passes; one fully covered by its rectangle
                // leaves none.
                if (!d->faces.empty() && before - after >= static_cast<double>(0.001f)) {
                    d->transform(back);
                    util::MeshAttributeTransfer(planar, d);
                    collect(remainders, std::move(d), i);
                }
            }
            // Comes after the cut, because the volume is extruded from r while it is still in
            // plane coordinates, and this step transforms and gives away r.
            if (rectangles.list != nullptr) {
                r->transform(back);
                util::MeshAttributeTransfer(planar, r);
                collect(rectangles, std::move(r), i);
            }
        }
    }
    // False after a failed convex split or a face without a chosen rectangle, even if other faces
    // delivered pieces.
    return result;
}

} // namespace innerrect
