// Uniform and normal point distributions in the scope box, on the surface and in the volume.
#include "builtins/scatter/ScatterDistributions.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/TriangleMesh.h"
#include "util/mesh/TriangleTests.h"
#include "util/mesh/Triangulator.h"
#include "vm/Processor.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace scatter {

namespace {

using util::Matrix;
using util::Mesh;
using V3 = util::Vector3<float>;

// Limits the draws per point. With a mean far outside the body and a small deviation, the search
// might otherwise never end.
constexpr int MAX_NORMAL_VOLUME_ATTEMPTS = 25;

// Draws from the shape's own random state, so changing the number or order of calls changes all
// later points for the same seed.
float uniform(Shape& shape) {
    return static_cast<float>(shape.random.nextValue());
}

// Takes fractions of the scope box: the full scope matrix includes the size, so (0.5, 0.5, 0.5)
// lands in the middle of the box. Separate statements fix the order of the draws as x, y, z.
V3 uniformInScope(Shape& shape, const Matrix<float>& scope) {
    const float u1 = uniform(shape);
    const float u2 = uniform(shape);
    const float u3 = uniform(shape);
    return scope.transformPoint({u1, u2, u3});
}

// The shape's meshes merged into one and placed in object coordinates; the shape keeps its own.
std::unique_ptr<Mesh> objectMesh(const Shape& shape) {
    CoreGeometryRef geometry = shape.geometry;
    // A shape without geometry gives an empty mesh instead of null, so callers can go on and
    // report the lack of triangles themselves.
    if (geometry.get() == nullptr || geometry->getMeshCount() == 0)
        return std::make_unique<Mesh>();
    // Works on the local reference. The trafo below is read from the merged geometry, since it is
    // that geometry's only mesh that gets moved.
    CoreGeometry::mergeMeshes(geometry);
    Matrix<float> m;
    Matrix<float>::multiply(m, shape.getScopeMatrix(), geometry->getGeometryToScopeTrafo());
    return geometry->meshes.front()->createTransformedGeometryOnly(m);
}

// The triangles come out in object coordinates, the same space as the points drawn through the
// scope matrices.
std::unique_ptr<Mesh> surfaceTriangles(Processor& p, const Shape& shape) {
    return p.scratch->getTriangulator().createTriangulatedMesh(*objectMesh(shape));
}

// The triangle mesh of the merged closed surface; null after the not-closed warning or, without
// triangles, the error naming the distribution.
std::unique_ptr<util::TriangleMesh> volumeTriangles(Processor& p, const Shape& shape, const wchar_t* distribution) {
    std::unique_ptr<Mesh> mesh = objectMesh(shape);
    // Corners at practically the same place are joined first, because a surface whose faces do not
    // share vertices would not pass as closed.
    mesh->mergeVertices(1e-8f);
    if (!mesh->isClosed()) {
        p.addWarning(L"Geometry is not closed, can not distribute in volume.");
        return nullptr;
    }
    auto triangles = p.scratch->getTriangulator().createTriangleMesh(*mesh, mesh->vertices, 0);
    if (triangles->getTriangleCount() == 0) {
        p.addError(std::wstring(distribution) + L"() : no triangulated geometry!");
        return nullptr;
    }
    return triangles;
}

bool inside(const util::TriangleMesh& triangles, const V3& point) {
    return util::isPointInsideMesh(point, *triangles.vertices, *triangles.indices);
}

// For points already measured in scope units. The full scope matrix would apply the size a second
// time: at width 10, an x of 5 would end up at 50.
Matrix<float> unscaledScopeFrame(const Shape& shape) {
    return shape.getScopePlacement();
}

// Each axis is drawn on its own from its size, mean and deviation, all in scope units, so the
// frame must be the unscaled one.
V3 normalInScope(Shape& shape, const Matrix<float>& frame, const V3& mean, const V3& deviation) {
    const float x = shape.normalRandInScope(shape.scopeSize.x, mean.x, deviation.x);
    const float y = shape.normalRandInScope(shape.scopeSize.y, mean.y, deviation.y);
    const float z = shape.normalRandInScope(shape.scopeSize.z, mean.z, deviation.z);
    return frame.transformPoint({x, y, z});
}

// Draws points around the mean in the scope and moves each to the nearest place on the surface.
// Positions and normals grow in step. The lists are appended to, so the caller has to clear them.
bool distributeOnSurfaceNormal(Processor& p, Shape& shape, const V3& mean, const V3& deviation, std::uint64_t count,
                               Points& positions, Points& normals) {
    std::unique_ptr<Mesh> triangles = surfaceTriangles(p, shape);
    if (triangles->faces.empty()) {
        p.addError(L"distributeOnSurfaceNormal() : no triangulated geometry!");
        return false;
    }
    const Matrix<float> frame = unscaledScopeFrame(shape);
    for (std::uint64_t i = 0; i < count; ++i) {
        V3 point, normal;
        findClosestPointOnTriangles(*triangles, normalInScope(shape, frame, mean, deviation), point, normal);
        positions.push_back(point);
        normals.push_back(normal);
    }
    return true;
}

// Draws again until a point falls inside the body. The first point that runs out of attempts ends
// the whole call with false, and the points found before it stay in the list for the caller to
// discard.
bool distributeInVolumeNormal(Processor& p, Shape& shape, const V3& mean, const V3& deviation, std::uint64_t count,
                              Points& positions) {
    std::unique_ptr<util::TriangleMesh> triangles = volumeTriangles(p, shape, L"distributeInVolumeNormal");
    if (!triangles)
        return false;
    const Matrix<float> frame = unscaledScopeFrame(shape);
    for (std::uint64_t i = 0; i < count; ++i) {
        bool found = false;
        for (int attempt = 0; attempt < MAX_NORMAL_VOLUME_ATTEMPTS && !found; ++attempt) {
            const V3 candidate = normalInScope(shape, frame, mean, deviation);
            if (inside(*triangles, candidate)) {
                positions.push_back(candidate);
                found = true;
            }
        }
        if (!found) {
            p.addWarning(L"distributeInVolumeNormal() : did not find point inside volume - check mean and stddev.");
            return false;
        }
    }
    return true;
}

// The nearest point of the segment to p.
V3 nearestOnSegment(const V3& start, const V3& end, const V3& p) {
    const V3 d = end - start;
    // The projection of p on the segment, scaled by the squared length, so o / squared is the
    // fraction along it. From (0,0,0) to (4,0,0) with p at (1,2,0), o is 4 and squared is 16,
    // which gives (1,0,0).
    const float o = V3::dot(p - start, d);
    const float squared = V3::dot(d, d);
    // Also catches a segment of almost no length, which would make the division below meaningless.
    if (o <= 0.f || squared < 1e-25f)
        return start;
    if (o >= squared)
        return end;
    return start + d * (o / squared);
}

} // namespace

bool distributeInScopeUniform(Shape& shape, std::uint64_t count, Points& positions) {
    positions.clear();
    positions.reserve(count);
    const Matrix<float> scope = shape.getScopeMatrix();
    for (std::uint64_t i = 0; i < count; ++i)
        positions.push_back(uniformInScope(shape, scope));
    return true;
}

// Spreads points evenly by area: each draw picks a place on the running total of the triangle
// areas, and two more draws pick the spot within that triangle. May deliver fewer points than
// count, because equal draws collapse into one.
bool distributeOnSurfaceUniform(Processor& p, Shape& shape, std::uint64_t count, Points& positions, Points& normals) {
    positions.clear();
    normals.clear();
    positions.reserve(count);
    normals.reserve(count);
    std::unique_ptr<Mesh> triangles = surfaceTriangles(p, shape);
    if (triangles->faces.empty()) {
        p.addError(L"distributeOnSurfaceUniform() : no triangulated geometry!");
        return false;
    }
    std::vector<double> areas;
    areas.reserve(triangles->faces.size());
    double sum = 0.0;
    for (const Mesh::Polygon& f : triangles->faces) {
        areas.push_back(Mesh::computeFaceArea(triangles->vertices, f, f.normal));
        sum += areas.back();
    }
    // With no area every draw would be zero and all points would collapse into one.
    if (sum < static_cast<double>(1e-8f)) {
        p.addError(L"distributeOnSurfaceUniform() : triangulated geometry has zero area!");
        return false;
    }
    // Sorted draws swept once along the running area total; a repeated draw gives no point.
    std::set<double> values;
    // The set sorts the draws, so one pass over the triangles is enough. With areas 1 and 3 the
    // sum is 4: a draw of 0.5 belongs to the first triangle, a draw of 2 to the second.
    for (std::uint64_t i = 0; i < count; ++i)
        values.insert(shape.random.nextValue() * sum);
    double total = 0.0;
    auto next = values.begin();
    for (std::size_t j = 0; j < triangles->faces.size() && next != values.end(); ++j) {
        // Adds the areas in the same order as the sum above, so the last total equals that sum
        // exactly and rounding cannot leave a draw near the end without a triangle.
        total += areas[j];
        const Mesh::Polygon& f = triangles->faces[j];
        const V3& p0 = triangles->vertices[f.vertexIndices[0]];
        const V3& p1 = triangles->vertices[f.vertexIndices[1]];
        const V3& p2 = triangles->vertices[f.vertexIndices[2]];
        for (; next != values.end() && *next <= total; ++next) {
            float c1 = uniform(shape);
            float c2 = uniform(shape);
            // Two free fractions cover a parallelogram; the half outside the triangle is folded
            // back, which keeps the spread even. The pair 0.8 and 0.6 becomes 0.2 and 0.4, leaving
            // 0.4 for the third corner.
            if (c1 + c2 > 1.f) {
                c1 = 1.f - c1;
                c2 = 1.f - c2;
            }
            positions.push_back(p0 * c1 + p1 * c2 + p2 * (1.f - c1 - c2));
            normals.push_back(f.normal);
        }
    }
    return true;
}

// Draws evenly in the scope box and keeps only what lies inside the body, so the accepted points
// are even in the part of the volume within the box. On false the list may hold the points found
// so far.
bool distributeInVolumeUniform(Processor& p, Shape& shape, std::uint64_t count, Points& positions) {
    positions.clear();
    positions.reserve(count);
    std::unique_ptr<util::TriangleMesh> triangles = volumeTriangles(p, shape, L"distributeInVolumeUniform");
    if (!triangles)
        return false;
    const Matrix<float> scope = shape.getScopeMatrix();
    for (std::uint64_t i = 0; i < count; ++i) {
        // A closed surface that encloses nothing inside the scope box would never yield a point.
        bool found = false;
        // The limit holds for each point anew, not for the whole call.
        for (int candidate = 0; candidate < MAX_VOLUME_CANDIDATES && !found; ++candidate) {
            const V3 point = uniformInScope(shape, scope);
            if (inside(*triangles, point)) {
                positions.push_back(point);
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// Draws around the middle of the box or of one of its sides. The lists are cleared here because
// the helpers for surface and volume only append.
bool distributeNormal(Processor& p, Shape& shape, std::int32_t domain, std::int32_t mean, std::int32_t scale,
                      float stddev, std::uint64_t count, Points& positions, Points& normals) {
    positions.clear();
    normals.clear();
    positions.reserve(count);
    const V3 s = shape.scopeSize;
    V3 centre;
    // The centre is in scope units, with the back at z = 0 and the front at full depth. For a
    // scope of (4, 6, 2), TOP gives (2, 6, 1); a value not listed means the middle of the box.
    switch (mean) {
    case BACK: centre = {s.x / 2.f, s.y / 2.f, 0.f}; break;
    case BOTTOM: centre = {s.x / 2.f, 0.f, s.z / 2.f}; break;
    case FRONT: centre = {s.x / 2.f, s.y / 2.f, s.z}; break;
    case LEFT: centre = {0.f, s.y / 2.f, s.z / 2.f}; break;
    case RIGHT: centre = {s.x, s.y / 2.f, s.z / 2.f}; break;
    case TOP: centre = {s.x / 2.f, s.y, s.z / 2.f}; break;
    default: centre = {s.x / 2.f, s.y / 2.f, s.z / 2.f}; break;
    }
    // A relative deviation is a share of each side: 0.5 in a scope of (4, 6, 2) gives (2, 3, 1).
    // Otherwise the same length holds on every axis.
    const V3 deviation = scale == REL ? V3(stddev * s.x, stddev * s.y, stddev * s.z) : V3(stddev, stddev, stddev);
    switch (domain) {
    // The normals stay empty here, so the successors get no orientation.
    case SCOPE: {
        const Matrix<float> frame = unscaledScopeFrame(shape);
        for (std::uint64_t i = 0; i < count; ++i)
            positions.push_back(normalInScope(shape, frame, centre, deviation));
        return true;
    }
    case SURFACE:
        normals.reserve(count);
        return distributeOnSurfaceNormal(p, shape, centre, deviation, count, positions, normals);
    case VOLUME:
        if (distributeInVolumeNormal(p, shape, centre, deviation, count, positions))
            return true;
        p.addWarning(L"Normal distribution in volume failed, defaulting to surface.");
        // Points left from the broken-off volume attempt would make the positions longer than the
        // normals, and the two lists would no longer match by index.
        positions.clear();
        normals.reserve(count);
        return distributeOnSurfaceNormal(p, shape, centre, deviation, count, positions, normals);
    default: return false;
    }
}

// Looks for the foot of the perpendicular within each triangle and falls back to its edges if
// there is none. Without faces the outputs stay unset, so callers check for an empty mesh first.
// Of equally near candidates, the first in face order wins and supplies the normal.
void findClosestPointOnTriangles(const Mesh& triangles, const V3& p, V3& outPoint, V3& outNormal) {
    float best = FLT_MAX;
    for (const Mesh::Polygon& f : triangles.faces) {
        const V3& p0 = triangles.vertices[f.vertexIndices[0]];
        const V3& p1 = triangles.vertices[f.vertexIndices[1]];
        const V3& p2 = triangles.vertices[f.vertexIndices[2]];
        const V3& n = f.normal;
        // Moller-Trumbore along the normal, both directions.
        const V3 e1 = p1 - p0, e2 = p2 - p0;
        const V3 q = V3::cross(n, e2);
        const float det = V3::dot(q, e1);
        bool hit = false;
        // For a unit normal det is twice the triangle's area in size, so this leaves out slivers
        // whose division would be unstable; they are still covered by their edges.
        if (!(det > -1e-5f && det < 1e-5f)) {
            const V3 s = p - p0;
            // The weights of p1 and p2 are a and b. With p0 at the origin, p1 (0,0,1), p2 (1,0,0),
            // normal (0,1,0) and p (0.25,2,0.5), det is -1, a is 0.5, b is 0.25 and t is -2, which
            // gives (0.25,0,0.5).
            const float a = V3::dot(s, q) / det;
            if (a >= 0.f && a <= 1.f) {
                const V3 r = V3::cross(s, e1);
                const float b = V3::dot(n, r) / det;
                if (b >= 0.f && a + b <= 1.f) {
                    hit = true;
                    const float t = V3::dot(e2, r) / det;
                    // The sign of t only tells the side of the triangle, so the size is compared.
                    // It is a distance as long as the normal has unit length, and can then be
                    // weighed against the edge distances below.
                    if (std::fabs(t) < best) {
                        outPoint = p + n * t;
                        outNormal = n;
                        best = std::fabs(t);
                    }
                }
            }
        }
        // No edge point can be nearer than the foot of the perpendicular, so the edges are skipped
        // even when this triangle did not improve the best distance.
        if (hit)
            continue;
        // The ends of the segments take care of the corners too; the modulo closes the last edge
        // from corner 2 back to 0.
        for (int k = 0; k < 3; ++k) {
            const V3& start = triangles.vertices[f.vertexIndices[k]];
            const V3& end = triangles.vertices[f.vertexIndices[(k + 1) % 3]];
            const V3 candidate = nearestOnSegment(start, end, p);
            const float distance = (candidate - p).length();
            if (distance < best) {
                outPoint = candidate;
                outNormal = n;
                best = distance;
            }
        }
    }
}

} // namespace scatter
