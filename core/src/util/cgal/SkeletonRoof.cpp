// The skeleton roof: at most two attempts (the second without nearly straight corners), each on a
// fresh skeleton, with every output list cleared first.
#include "util/cgal/RingMerge.h"
#include "util/cgal/RoofSkeleton.h"
#include "util/cgal/SkeletonOps.h"
#include "util/mesh/GeometricPrimitives.h"
#include "util/meshops/DuplicateVertices.h"

#include <cmath>
#include <limits>

namespace cgal {

namespace {

constexpr float STRAIGHT_CORNER_DEGREES = 2.f;

bool isGable(RoofKind kind) {
    return kind == RoofKind::Gable || kind == RoofKind::GableLevelled;
}

bool isLevelled(RoofKind kind) {
    return kind == RoofKind::HipLevelled || kind == RoofKind::GableLevelled;
}

// The face's corners from corner 1 on, wrapping to corner 0, so skeleton face k belongs to face
// edge k; with skipStraight, corners that turn by less than 2 degrees are left out. Their heights
// go to cornerHeights in the same order.
std::vector<Point> faceToRing(const util::Mesh& mesh, std::size_t face, bool skipStraight,
                              std::vector<float>& cornerHeights) {
    const auto& polygon = mesh.faces[face];
    const std::size_t n = polygon.vertexIndices.size();
    std::vector<Point> ring;
    for (std::size_t k = 0; k < n; ++k) {
        // A face of four corners is read as 1, 2, 3, 0. A skipped corner loses its point and its
        // height together, which keeps the two lists paired.
        const std::size_t corner = (k + 1) % n;
        if (skipStraight && util::isCornerNearlyStraight(mesh, polygon, corner, STRAIGHT_CORNER_DEGREES))
            continue;
        const auto& v = mesh.vertices[polygon.vertexIndices[corner]];
        ring.emplace_back(v.x, v.y);
        cornerHeights.push_back(v.z);
    }
    return ring;
}

// The ring without its straight corners (coplanar roof faces are joined anyway), the heights of
// its corners from `firstHeight` on kept with them.
void mergeStraight(std::vector<Point>& ring, std::vector<float>& heights, std::size_t firstHeight) {
    const MergedRing merged = mergeStraightCorners(ring);
    // When nothing was merged, ring and heights stay as they are.
    if (!merged.merged(ring.size()))
        return;
    // Corner order stays the input's from its first kept corner, which is what the heights follow.
    std::vector<float> kept(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(firstHeight));
    std::vector<Point> points;
    const std::size_t n = merged.source.size();
    std::size_t first = 0;
    // The merged ring may start at another corner, so it is rotated to begin at the lowest source
    // index: sources 3, 0, 2 are read as 0, 2, 3.
    for (std::size_t k = 1; k < n; ++k)
        if (merged.source[k] < merged.source[first])
            first = k;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t source = merged.source[(first + k) % n];
        points.push_back(ring[source]);
        // Sources count within this ring while `heights` also holds the earlier rings. For a hole
        // after an outer ring of four, source 2 reads heights[6].
        kept.push_back(heights[firstHeight + source]);
    }
    ring.swap(points);
    heights.swap(kept);
}

bool anyAtInfiniteTime(const Skeleton& skeleton) {
    for (auto v = skeleton.vertices_begin(); v != skeleton.vertices_end(); ++v)
        if (atInfiniteTime(v))
            return true;
    return false;
}

// Borrows the mesh and the hole list from the createSkeletonRoof call and must not outlive it. A
// null or empty `holes` means a face without holes.
struct RoofRequest {
    const util::Mesh& mesh;
    const util::Mesh::IndexList* holes;
    std::size_t face;
    RoofKind kind;
    double value;
    bool byHeight;
    double eaveOverhang;
    double gableOverhang;
};

// One attempt; null when it fails. `simpleRings` turns false when a ring is not simple, which
// ends the whole call.
std::unique_ptr<util::Mesh> attemptRoof(const RoofRequest& r, int attempt, std::vector<std::uint32_t>& gableFaces,
                                        bool& simpleRings) {
    gableFaces.clear();
    std::vector<float> cornerHeights;
    std::vector<Point> outer = faceToRing(r.mesh, r.face, attempt == 1, cornerHeights);
    if (attempt == 0)
        mergeStraight(outer, cornerHeights, 0);
    // Tested after corners were dropped, because this reduced ring is the one the skeleton is
    // built from.
    if (!isUsableRing(outer)) {
        simpleRings = false;
        return nullptr;
    }
    SkeletonPtr skeleton;
    if (!r.holes || r.holes->empty()) {
        // The skeleton of an exact square meets in one node and has no ridge to carry to a gable;
        // the tiny stretch gives it one.
        if (isGable(r.kind))
            perturbSquare(outer);
        skeleton = interiorSkeleton(outer);
    } else {
        std::vector<Ring> holeRings;
        for (const std::uint32_t hole : *r.holes) {
            // Marks where this hole's heights begin, so that merging its corners leaves the
            // heights of the rings before it alone.
            const std::size_t firstHeight = cornerHeights.size();
            std::vector<Point> ring = faceToRing(r.mesh, hole, attempt == 1, cornerHeights);
            if (attempt == 0)
                mergeStraight(ring, cornerHeights, firstHeight);
            if (!isUsableRing(ring)) {
                simpleRings = false;
                return nullptr;
            }
            holeRings.emplace_back(ring.begin(), ring.end());
        }
        skeleton = interiorSkeleton(outer, holeRings);
    }
    // A null skeleton is also caught here, so the dereference below depends on this check coming
    // first.
    if (!checkSkeletonBounds(outer, skeleton))
        return nullptr;
    // On the first attempt this leads to the second one; on the second it leaves
    // createSkeletonRoof as an exception.
    if (anyAtInfiniteTime(*skeleton)) {
        if (attempt == 1)
            throw SkeletonFailedRT("skeleton computation failed!");
        return nullptr;
    }

    RoofFaceBuilder builder(skeleton);
    builder.cornerHeights = cornerHeights;
    for (auto v = skeleton->vertices_begin(); v != skeleton->vertices_end(); ++v) {
        builder.positions[v->id()] = {static_cast<float>(v->point().x()), static_cast<float>(v->point().y()), 0.f};
        builder.times[v->id()] = v->time();
    }
    // Comes before the angle and the heights: a moved ridge end may get a later time, which then
    // counts towards the maximum and sets its height.
    if (isGable(r.kind))
        builder.moveRidgeEndsToGables();

    double angle = r.value;
    if (r.byHeight) {
        double maxTime = 0;
        for (const auto& [id, time] : builder.times)
            maxTime = std::max(maxTime, time);
        // The angle is chosen so that the vertex with the largest time reaches the requested
        // height. A value of 3 with a largest time of 3 gives 45 degrees, a slope of 1 and a peak
        // at 3.
        angle = std::atan(r.value / maxTime) * 57.29577951308232;
    }
    const double slope = std::tan(angle * M_PI / 180);
    for (auto& [id, position] : builder.positions)
        position.z = static_cast<float>(slope * builder.times[id]);
    // Levelling works on heights above the outline, so it has to precede the adding of the corner
    // heights.
    if (isLevelled(r.kind))
        builder.levelRidges(r.byHeight);

    // Contour vertices sit on their own corners; every skeleton vertex above the highest corner.
    float maxZ = -std::numeric_limits<float>::max();
    for (const float z : cornerHeights)
        maxZ = std::max(maxZ, z);
    std::size_t k = 0;
    // The map runs in ascending vertex id, and this relies on the contour vertices having the
    // lowest ids in the order of cornerHeights. With four corners, ids 0 to 3 get their own
    // heights and ids from 4 on get maxZ.
    for (auto& [id, position] : builder.positions) {
        position.z += k < cornerHeights.size() ? cornerHeights[k] : maxZ;
        ++k;
    }

    // Needs the final heights, as it measures the rise from corner to node. The gable overhang
    // follows, sliding the corners along the eaves as lowered here.
    if (!builder.applyEaveOverhang(angle, r.eaveOverhang))
        return nullptr;
    if (isGable(r.kind)) {
        if (!builder.applyGableOverhang(r.gableOverhang))
            return nullptr;
        builder.collectGableEnds();
    }
    builder.buildRoofFaces();
    bool added = false;
    // Overhangs move corners outward and can make a face's edges cross, so the crossings are
    // looked for when either one is set; the axis 2 is z.
    if (r.eaveOverhang != 0 || r.gableOverhang != 0)
        added = resolveFaceSelfIntersections(builder.vertices, builder.faces, 2);
    const bool merged = util::mergeDuplicateVertices(0, builder.vertices, builder.faces, false) != 0;
    builder.buildGableWalls(angle, r.gableOverhang);

    auto roof = std::make_unique<util::Mesh>("Roof", builder.vertices, builder.faces, util::Mesh::IndexList{});
    roof->updateFaceNormals();
    gableFaces = builder.gableFaces;
    bool facesRemoved = false;
    // Merging vertices can leave faces empty. Removing them shifts the later faces down, so the
    // gable indices must follow: with faces 2 and 6 removed, 4 and 6 become just 3.
    if (merged) {
        util::Mesh::IndexList removed;
        facesRemoved = roof->removeEmptyFaces(&removed) != 0;
        if (facesRemoved)
            remapFaceIndices(gableFaces, std::vector<std::uint32_t>(removed.begin(), removed.end()));
    }
    // Replaced corners and removed faces can leave vertices that no face refers to.
    if (added || facesRemoved)
        roof->removeUnusedVertices();
    if (attempt == 0)
        roof->removeCollinearVertices(0.5f, false);
    // Fewer than two faces is no roof. The indices are cleared too, so none point into the
    // discarded mesh.
    if (roof->faces.size() < 2) {
        gableFaces.clear();
        return nullptr;
    }
    return roof;
}

} // namespace

std::unique_ptr<util::Mesh> createSkeletonRoof(const util::Mesh& mesh, const util::Mesh::HoleMap& holes,
                                               std::size_t face, RoofKind kind, double value, bool byHeight,
                                               double eaveOverhang, double gableOverhang,
                                               std::vector<std::uint32_t>& gableFaces) {
    gableFaces.clear();
    if (face >= mesh.faces.size())
        return nullptr;
    const RoofRequest request{
        mesh, holes.find(static_cast<std::uint32_t>(face)), face, kind, value, byHeight, eaveOverhang, gableOverhang};
    // Only a null result with simple rings leads to the second attempt. gableFaces is emptied
    // after a failed attempt, so a null return comes with an empty list.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool simpleRings = true;
        auto roof = attemptRoof(request, attempt, gableFaces, simpleRings);
        if (roof)
            return roof;
        gableFaces.clear();
        if (!simpleRings)
            return nullptr;
    }
    return nullptr;
}

} // namespace cgal
