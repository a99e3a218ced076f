// Trim planes of a component-split face: one plane along each edge shared with a neighbouring
// face, bisecting the two faces; at the reflex corners of a concave face the planes are limited
// and cut against their neighbours.
#include "shape/Shape.h"

#include "moxx/LogFormatter.h"
#include "shape/FaceTrimPlaneInputs.h"
#include "shape/TrimPlaneSource.h"
#include "util/RecycledBlocks.h"
#include "util/mesh/GeometricPrimitives.h"
#include "util/mesh/TrimPlane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <vector>

using util::Matrix;
using util::Mesh;
using util::Vector3;

namespace {

using V = Vector3<float>;

V normalized(V v) {
    v.normalize();
    return v;
}

// Whether the corners other than the edge's own lie on both sides of the plane, the first of
// them in corner order giving the reference side (on the plane, any corner off it straddles).
// The search for a corner on the other side starts next to the edge, where it usually is.
std::size_t referenceCorner(std::size_t edge, std::size_t n) {
    std::size_t first = 0;
    while (first == edge || first == (edge + 1) % n)
        ++first;
    return first;
}

float distanceToPlane(const util::TrimPlane& plane, const V& corner) {
    return V::dot(plane.normal(), corner - plane.point());
}

float referenceDistance(const util::TrimPlane& plane, const std::vector<V>& corners, std::size_t edge) {
    return corners.size() < 3 ? 0.f : distanceToPlane(plane, corners[referenceCorner(edge, corners.size())]);
}

bool cornersStraddle(const util::TrimPlane& plane, const std::vector<V>& corners, std::size_t edge) {
    const std::size_t n = corners.size();
    if (n < 3)
        return false;
    const std::size_t after = (edge + 1) % n;
    const std::size_t first = referenceCorner(edge, n);
    const float reference = distanceToPlane(plane, corners[first]);
    for (std::size_t step = 1; step + 1 < n; ++step) {
        // Alternately after the edge's end and before its start.
        const std::size_t j = step % 2 == 1 ? (after + (step + 1) / 2) % n : (edge + n - step / 2) % n;
        if (j == first)
            continue;
        const float d = distanceToPlane(plane, corners[j]);
        if ((reference <= 0.f && d > 0.f) || (reference >= 0.f && d < 0.f))
            return true;
    }
    return false;
}

// The corners of a planar face in the plane of its largest normal axis, with their convex hull,
// answer per edge whether corners lie clearly on both sides of the edge's line in O(log n):
// testing every edge against every corner is quadratic in the corner count. Corners within
// rounding of the line count as on it.
class EdgeSides {
public:
    // Empty (usable() false) when the face is not planar within rounding or degenerate.
    EdgeSides(const std::vector<V>& corners, float size) {
        const std::size_t n = corners.size();
        double nx = 0.0, ny = 0.0, nz = 0.0, scale = size;
        for (std::size_t i = 0; i < n; ++i) {
            const V& a = corners[i];
            const V& b = corners[(i + 1) % n];
            nx += (double(a.y) - b.y) * (double(a.z) + b.z);
            ny += (double(a.z) - b.z) * (double(a.x) + b.x);
            nz += (double(a.x) - b.x) * (double(a.y) + b.y);
            scale = std::max({scale, double(std::fabs(a.x)), double(std::fabs(a.y)), double(std::fabs(a.z))});
        }
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        tolerance = 32.0 * std::numeric_limits<float>::epsilon() * scale;
        if (n < 3 || !(length > 0.0))
            return;
        for (const V& c : corners)
            if (std::fabs((nx * (c.x - corners[0].x) + ny * (c.y - corners[0].y) + nz * (c.z - corners[0].z)) /
                          length) > tolerance)
                return;
        const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
        const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
        points.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const V& c = corners[i];
            points[i] = drop == 0 ? P{c.y, c.z} : drop == 1 ? P{c.z, c.x} : P{c.x, c.y};
        }
        buildHull();
    }

    bool usable() const { return hull.size() >= 3; }

    enum Answer { NO, YES, UNKNOWN };

    // Whether corners lie more than rounding away on both sides of the line of edge i (then
    // every test in single precision finds them there too), or none does on one side.
    Answer straddles(std::size_t i) const {
        const P& a = points[i];
        const P& b = points[(i + 1) % points.size()];
        const double du = b.u - a.u, dv = b.v - a.v;
        const double length = std::sqrt(du * du + dv * dv);
        if (!(length > tolerance))
            return UNKNOWN; // no line: the corner test decides
        const double mu = -dv / length, mv = du / length;
        return farthest(mu, mv, a) > tolerance && farthest(-mu, -mv, a) > tolerance ? YES : NO;
    }

private:
    struct P {
        double u, v;
    };

    void buildHull() {
        std::vector<P> sorted = points;
        std::sort(sorted.begin(), sorted.end(),
                  [](const P& a, const P& b) { return a.u < b.u || (a.u == b.u && a.v < b.v); });
        auto cross = [](const P& o, const P& a, const P& b) {
            return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
        };
        // Andrew's monotone chain: counter-clockwise from the lowest-leftmost corner.
        std::vector<P> chain(2 * sorted.size());
        std::size_t k = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            while (k >= 2 && cross(chain[k - 2], chain[k - 1], sorted[i]) <= 0.0)
                --k;
            chain[k++] = sorted[i];
        }
        for (std::size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
            while (k >= lower && cross(chain[k - 2], chain[k - 1], sorted[i]) <= 0.0)
                --k;
            chain[k++] = sorted[i];
        }
        if (k < 4)
            return;
        hull.assign(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(k - 1));
        // Edge directions turn counter-clockwise: their angles, unwrapped, do not decrease.
        angles.resize(hull.size());
        for (std::size_t e = 0; e < hull.size(); ++e) {
            const P& from = hull[e];
            const P& to = hull[(e + 1) % hull.size()];
            angles[e] = std::atan2(to.v - from.v, to.u - from.u);
            while (e > 0 && angles[e] < angles[e - 1])
                angles[e] += 2.0 * PI;
        }
    }

    // The largest distance of a corner from the line through a, in direction (wu, wv): the hull
    // vertex where the edge direction passes the direction a quarter turn counter-clockwise of w.
    double farthest(double wu, double wv, const P& a) const {
        double edgeAngle = std::atan2(wu, -wv);
        while (edgeAngle < angles.front())
            edgeAngle += 2.0 * PI;
        while (edgeAngle >= angles.front() + 2.0 * PI)
            edgeAngle -= 2.0 * PI;
        const std::size_t at =
            static_cast<std::size_t>(std::lower_bound(angles.begin(), angles.end(), edgeAngle) - angles.begin());
        double best = -std::numeric_limits<double>::infinity();
        // The vertex found and its neighbours, against rounding of the angles.
        for (std::size_t d = 0; d < 3; ++d) {
            const P& p = hull[(at + hull.size() - 1 + d) % hull.size()];
            best = std::max(best, wu * (p.u - a.u) + wv * (p.v - a.v));
        }
        return best;
    }

    static constexpr double PI = 3.14159265358979323846;
    std::vector<P> points;
    std::vector<P> hull;
    std::vector<double> angles;
    double tolerance = 0.0;
};

} // namespace

bool Shape::makeEdgeTrimPlane(const Mesh& mesh, std::size_t faceIndex, std::uint32_t vs, std::uint32_t ve,
                              const Matrix<float>& k, const Matrix<float>& cofactors, float size,
                              util::MeshConnectivityCache& connectivityCache, std::optional<util::TrimPlane>& plane) {
    std::uint32_t neighbour = 0;
    // A boundary edge has no trim plane.
    if (!util::MeshConnectivity::findNeighbourFace(mesh, static_cast<std::uint32_t>(faceIndex), vs, ve,
                                                   connectivityCache, neighbour))
        return false;
    const V s = k.transformPoint(mesh.vertices[vs]), e = k.transformPoint(mesh.vertices[ve]);
    const V a = normalized(cofactors.transformDirection(mesh.faces[faceIndex].normal));
    const V b = normalized(cofactors.transformDirection(mesh.faces[neighbour].normal));
    const float angle = V::angle(a, b) * 57.29578f;
    // Faces folded onto each other.
    if ((angle < 0.01f || angle > 179.99f) && V::dot(a, b) < 0.f)
        return false;
    const V bisector = normalized(a + b);
    V along = s - e;
    const float length = along.length();
    along = length > 1e-25f ? along * (1.f / length) : V(0.f, 1.f, 0.f);
    const util::TrimPlane::Corners quad{e - bisector * size - along * size, s - bisector * size + along * size,
                                        s + bisector * size + along * size, e + bisector * size - along * size};
    plane.emplace(e, s, quad);
    return true;
}

Shape::TrimPlanes Shape::makeFaceTrimPlanes(const Mesh& mesh, const Mesh::Polygon& polygon, std::size_t polygonIndex,
                                            const Matrix<float>& newPivot, const Matrix<float>& m, float size,
                                            util::MeshConnectivityCache& connectivityCache) {
    Matrix<float> k;
    newPivot.invert(k);
    k *= m;
    const Mesh::IndexList& corners = polygon.vertexIndices;
    const std::size_t n = corners.size();
    // The face's planes share one block: the pieces' planes outlive it only together.
    const std::shared_ptr<std::optional<util::TrimPlane>[]> block =
        std::make_shared<std::optional<util::TrimPlane>[]>(n);
    std::optional<util::TrimPlane>* const planes = block.get();
    const Matrix<float> cofactors = k.cofactorMatrix();
    std::size_t made = 0;
    for (std::size_t i = 0; i < n; ++i)
        made += makeEdgeTrimPlane(mesh, polygonIndex, corners[i], corners[(i + 1) % n], k, cofactors, size,
                                  connectivityCache, planes[i])
                    ? 1
                    : 0;
    if (made == 0)
        return {};

    if (mesh.isFaceConcave(polygon)) {
        std::vector<V> transformed(n);
        for (std::size_t i = 0; i < n; ++i)
            transformed[i] = k.transformPoint(mesh.vertices[corners[i]]);
        const EdgeSides sides(transformed, size);
        for (std::size_t i = 0; i < n; ++i) {
            if (!planes[i])
                continue;
            // A reference corner on the plane makes any corner off it straddle: the corner test
            // answers that at once.
            const EdgeSides::Answer answer = sides.usable() && referenceDistance(*planes[i], transformed, i) != 0.f
                                                 ? sides.straddles(i)
                                                 : EdgeSides::UNKNOWN;
            planes[i]->limited = answer == EdgeSides::YES ||
                                 (answer == EdgeSides::UNKNOWN && cornersStraddle(*planes[i], transformed, i));
        }
        // Each limited plane is cut by the plane before it and the plane after it, in edge
        // order; a plane dropped here no longer counts as a neighbour.
        for (std::size_t j = 0; j < n; ++j) {
            if (!planes[j] || !planes[j]->limited)
                continue;
            const std::size_t previous = (j + n - 1) % n, next = (j + 1) % n;
            const std::pair<std::size_t, std::size_t> sides[2] = {{previous, j}, {next, next}};
            bool dropped = false;
            for (const auto& [neighbour, corner] : sides) {
                std::optional<util::TrimPlane>& other = planes[neighbour];
                if (!other || !other->limited)
                    continue;
                Mesh& cut = planes[j]->editableMesh();
                cut.cutByFacePlane(0, other->editableMesh(), 0, util::isReflexCorner(mesh.vertices, polygon, corner));
                if (cut.faces.front().vertexIndices.size() < 3) {
                    moxx::LogDebug("Some trim planes could not be generated!");
                    planes[j].reset();
                    dropped = true;
                    break;
                }
            }
            if (!dropped && !planes[previous] && !planes[next])
                planes[j]->limited = false;
        }
    }

    const auto result = std::make_shared<TrimPlanePtr[]>(made);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (planes[i])
            result[kept++] = TrimPlanePtr(block, &*planes[i]);
    return TrimPlanes(result, kept);
}

class Shape::PendingFaceTrimPlanes final : public TrimPlaneList::Source {
public:
    PendingFaceTrimPlanes(std::shared_ptr<FaceTrimPlaneInputs> inputs, const Mesh& mesh, std::size_t polygonIndex,
                          const Matrix<float>& newPivot, const Matrix<float>& m)
        : inputs(std::move(inputs)), mesh(&mesh), polygonIndex(polygonIndex), newPivot(newPivot), m(m) {}

private:
    TrimPlaneList make() override {
        TrimPlaneList made;
        {
            const std::lock_guard<std::mutex> lock(inputs->connectivityLock);
            made = makeFaceTrimPlanes(*mesh, mesh->faces[polygonIndex], polygonIndex, newPivot, m,
                                      static_cast<float>(inputs->size), inputs->connectivity);
        }
        // The split's meshes go with the last piece whose planes were pending.
        inputs.reset();
        return made;
    }

    std::shared_ptr<FaceTrimPlaneInputs> inputs;
    const Mesh* mesh;
    std::size_t polygonIndex;
    Matrix<float> newPivot;
    Matrix<float> m;
};

namespace {

// Pending pieces of one split placed side by side, one allocation for up to BLOCK_PIECES of them
// from the thread's recycled blocks; each piece's list holds the whole block. Four stay below
// glibc's large requests (1,000 bytes), each of which merges the heap's small free blocks first,
// for a thread whose recycled blocks are gone.
constexpr std::size_t BLOCK_PIECES = 4;

template <typename Piece> struct PendingBlock {
    ~PendingBlock() {
        for (std::size_t i = 0; i < used; ++i)
            std::launder(reinterpret_cast<Piece*>(slots[i]))->~Piece();
    }
    std::size_t used = 0;
    alignas(Piece) unsigned char slots[BLOCK_PIECES][sizeof(Piece)];
};

} // namespace

Shape::TrimPlanes Shape::pendingFaceTrimPlanes(std::shared_ptr<FaceTrimPlaneInputs> inputs, const Mesh& mesh,
                                               std::size_t polygonIndex, const Matrix<float>& newPivot,
                                               const Matrix<float>& m) {
    using Block = PendingBlock<PendingFaceTrimPlanes>;
    std::shared_ptr<Block> block = std::static_pointer_cast<Block>(inputs->pendingBlock.lock());
    if (!block || block->used == BLOCK_PIECES) {
        block = std::allocate_shared<Block>(util::recycledblocks::Allocator<Block>());
        inputs->pendingBlock = block;
    }
#ifdef __GLIBC__
    static_assert(sizeof(Block) + 16 <= 1000, "a block of pending pieces became a large request");
#endif
    auto* piece = new (block->slots[block->used])
        PendingFaceTrimPlanes(std::move(inputs), mesh, polygonIndex, newPivot, m);
    ++block->used;
    return TrimPlanes(std::shared_ptr<TrimPlaneList::Source>(std::move(block), piece));
}
