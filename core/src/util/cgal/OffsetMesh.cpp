// Offsetting face 0 of a mesh (with its holes) through the interior or exterior skeleton.
#include "util/cgal/OffsetMeshBuilder.h"
#include "util/cgal/RingMerge.h"
#include "util/cgal/SkeletonOps.h"

namespace cgal {

namespace {

// A hole face as a ring; empty when it is not usable.
std::vector<Point> holeRing(const util::Mesh& mesh, std::uint32_t hole, bool reversed) {
    std::vector<Point> ring;
    float ignored = 0.f;
    faceToPoints(mesh, hole, reversed, ring, ignored);
    // Clearing an unusable ring lets callers test for empty alone; they then give up the whole
    // offset.
    if (!isUsableRing(ring))
        ring.clear();
    return ring;
}

std::unique_ptr<util::Mesh> finish(const OffsetMeshBuilder& builder, const util::Mesh& mesh) {
    return builder.createMesh(mesh.name);
}

} // namespace

// Returns null when the mesh has no faces, when a ring is unusable, when a skeleton fails its
// bounds check or when merged edges cannot be split again. A distance of zero or less uses the
// interior skeleton, a positive one the exterior skeleton.
std::unique_ptr<util::Mesh> offsetMesh(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, double distance) {
    if (mesh.faces.empty())
        return nullptr;
    std::vector<Point> outer;
    float z = 0.f;
    faceToPoints(mesh, 0, false, outer, z);
    if (!isUsableRing(outer))
        return nullptr;
    const util::Mesh::IndexList* holes = holeMap.find(0);

    if (!holes || holes->empty()) {
        // Straight corners slow the engine to exact arithmetic; their edges get their faces back after.
        const MergedRing merged = mergeStraightCorners(outer);
        const std::vector<Point>& ring = merged.points;
        const SkeletonPtr skeleton = distance <= 0 ? interiorSkeleton(ring) : exteriorSkeleton(distance, ring);
        const bool sound = distance <= 0 ? checkSkeletonBounds(ring, skeleton)
                                         : checkExteriorSkeletonBounds(ring, skeleton, distance);
        if (!sound)
            return nullptr;
        OffsetMeshBuilder builder(skeleton, z, distance, false, false);
        // A failed split drops the whole result, so no mesh is returned with its straight edges
        // still merged.
        if (merged.merged(outer.size()) &&
            !splitMergedEdgeFaces(outer, merged, builder.vertices, builder.borderFaces, builder.offsetPolygons))
            return nullptr;
        return finish(builder, mesh);
    }

    if (distance <= 0) {
        std::vector<Ring> holeRings;
        // Holds the corner count of the outer face first, then those of the holes in the order of
        // holeRings: a square with one triangular hole gives 4, 3.
        std::vector<unsigned> ringSizes{static_cast<unsigned>(mesh.faces[0].vertexIndices.size())};
        for (const std::uint32_t hole : *holes) {
            const std::vector<Point> ring = holeRing(mesh, hole, false);
            if (ring.empty())
                return nullptr;
            holeRings.emplace_back(ring.begin(), ring.end());
            ringSizes.push_back(static_cast<unsigned>(mesh.faces[hole].vertexIndices.size()));
        }
        // Going inward, the outer ring and its holes share one skeleton, so their offsets can
        // meet.
        const SkeletonPtr skeleton = interiorSkeleton(outer, holeRings);
        if (!checkSkeletonBounds(outer, skeleton))
            return nullptr;
        return finish(OffsetMeshBuilder(skeleton, z, distance, true, false, &ringSizes), mesh);
    }

    const SkeletonPtr skeleton = exteriorSkeleton(distance, outer);
    if (!checkExteriorSkeletonBounds(outer, skeleton, distance))
        return nullptr;
    OffsetMeshBuilder builder(skeleton, z, distance, true, false);
    // Each hole shrinks by the distance on a skeleton of its own, at the outer face's height.
    for (const std::uint32_t hole : *holes) {
        // Read in reverse, unlike in the inward case, because the hole is now the outer boundary
        // of its own skeleton.
        const std::vector<Point> ring = holeRing(mesh, hole, true);
        if (ring.empty())
            return nullptr;
        const SkeletonPtr holeSkeleton = interiorSkeleton(ring);
        if (!checkSkeletonBounds(ring, holeSkeleton))
            return nullptr;
        // The sign flips because a growing face means a shrinking hole: for a distance of 2 the
        // hole's builder gets -2, in line with the interior skeleton it works on.
        builder.appendHole(OffsetMeshBuilder(holeSkeleton, z, -distance, false, true));
    }
    return finish(builder, mesh);
}

} // namespace cgal
