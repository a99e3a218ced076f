// The setback record of one face: its frame, corners and hole volumes, the distances of its
// selected edges, and the strips and remainder built from them.
#include "builtins/setback/SetbackFace.h"

#include "util/math/AxisFrames.h"
#include "util/mesh/FaceFrames.h"
#include "util/mesh/PlanarReshaping.h"

#include <algorithm>
#include <cfloat>
#include <string>

namespace setback {

namespace {

using util::Mesh;
using Ops = util::PolygonBooleanOps;

constexpr float HOLE_VOLUME_REACH = 3.f;
constexpr float HOLE_CUT_REACH = 30.f;
constexpr double GRID_AREA = 1.4901161193847656e-08; // 2^-26: one grid unit squared

std::unique_ptr<PolygonSet> setOf(const std::vector<Point2>& points) {
    Ops::Ring ring;
    ring.reserve(points.size());
    for (const Point2& p : points)
        ring.emplace_back(p.x, p.y);
    return Ops::toPolygonSet(ring);
}

// Turns an empty set into null, so that callers can test the pointer alone to see whether anything
// is left.
std::unique_ptr<PolygonSet> nonEmpty(PolygonSet set) {
    if (set.empty())
        return nullptr;
    return std::make_unique<PolygonSet>(std::move(set));
}

} // namespace

// Prepares what stays fixed over repeated evaluations. The mesh is kept by reference and must
// outlive the record. Only the outer corners enter faceSet; holes are kept as volumes and cut from
// the meshes later.
SetbackFace::SetbackFace(const Mesh& mesh, const Mesh::HoleMap& holeMap, std::uint32_t face, std::int64_t edgeOffset,
                         std::size_t partCount, util::Triangulator& triangulator)
    : mesh(mesh), face(face), edgeOffset(edgeOffset), selections(partCount) {
    util::Matrix<float> f;
    util::makeFaceFrame(f, mesh, face);
    // f leads from the mesh frame into the face frame; its transpose leads back.
    frame = util::transposedRotation(f);
    const Mesh::Polygon& polygon = mesh.faces[face];
    float heights = 0.f;
    for (std::uint32_t v : polygon.vertexIndices) {
        const util::Vector3<float> p = f.transformPoint(mesh.vertices[v]);
        corners.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
        heights += p.z;
    }
    // The average height evens out small deviations of the corners from the plane.
    if (!polygon.vertexIndices.empty())
        planeHeight = heights / static_cast<float>(polygon.vertexIndices.size());
    faceSet = *setOf(corners);

    const std::unique_ptr<Mesh> extracted = Mesh::extractFaceWithHoles(mesh, holeMap, face);
    const Mesh::IndexList* holes = holeMap.find(face);
    if (holes != nullptr && !holes->empty()) {
        const std::unique_ptr<Mesh> flat = util::flattenMesh(*extracted);
        // Starts at 1 because face 0 is the outer face. Its normal serves for all holes, and each
        // prism reaches 3 units to both sides of the plane.
        for (std::size_t h = 1; h < flat->faces.size(); ++h)
            holeVolumes.push_back(
                Mesh::extrudeFaceToVolume(*flat, h, flat->faces[0].normal, -HOLE_VOLUME_REACH, HOLE_VOLUME_REACH));
    }
    planarFrame = std::make_unique<util::PlanarFaceFrame>(triangulator, *extracted, 0);
}

void SetbackFace::assignDistances(std::size_t part, const SetbackParams& params, double extra) {
    for (std::uint32_t e : selections[part]) {
        const std::int64_t g = edgeOffset + e;
        double d = g < static_cast<std::int64_t>(params.distances.size()) ? params.distances[g] : params.distance;
        // Negative distances count as 0. An edge number beyond the end of the list takes the
        // scalar distance.
        d = std::max(d, 0.0);
        if (extra > 0.0) {
            const double bound =
                g < static_cast<std::int64_t>(params.maxDistances.size()) ? params.maxDistances[g] : DBL_MAX;
            // The bound limits growth but never shrinks the starting distance: 2 with extra 3 and
            // bound 4 gives 4, while bound 1 leaves it at 2.
            d = std::min(d + extra, std::max(d, bound));
        }
        if (d >= TOLERANCE) {
            Strip& strip = strips[e];
            strip.distance = d;
            // The old polygon no longer fits the new distance; computeSetback fills it again.
            strip.set.reset();
        } else {
            strips.erase(e);
        }
    }
}

// Clearing first drops the bands of the previous evaluation. The distances start from the
// parameters each time, so extra values do not add up over calls.
void SetbackFace::computeDistances(const SetbackParams& params, double extra) {
    strips.clear();
    for (std::size_t part = 0; part < selections.size(); ++part)
        assignDistances(part, params, extra);
}

// Needs the distances of all strips to be set, since each outline is built with the whole strip
// map at hand. It can be repeated after computeDistances, but the work of the calls adds up.
void SetbackFace::computeSetback() {
    const std::uint64_t cost = static_cast<std::uint64_t>(strips.size()) * corners.size();
    // Checked before any polygon work. A face of 1024 corners with 1024 strips costs exactly 2^20
    // and passes; a second such evaluation reaches 2^21 and passes too, and a third throws.
    if (cost > MAX_SETBACK_WORK || work + cost > MAX_SETBACK_FACE_WORK) {
        const bool once = cost > MAX_SETBACK_WORK;
        throw SetbackTooDense("polygon too dense for setback (" + std::to_string(strips.size()) + " strips of " +
                              std::to_string(corners.size()) + " corners" +
                              (once ? std::string() : " after " + std::to_string(work) + " spent") + ", limit " +
                              std::to_string(once ? MAX_SETBACK_WORK : MAX_SETBACK_FACE_WORK) +
                              " strips times corners " + (once ? "at once" : "per face") + ")");
    }
    work += cost;
    for (auto& [edge, strip] : strips) {
        const std::unique_ptr<PolygonSet> outline = setOf(stripOutline(corners, edge, strip.distance, strips));
        // The outline may reach beyond the face, so it is clipped to it; a strip with nothing left
        // keeps a null set.
        strip.set = nonEmpty(Ops::apply(*outline, faceSet, Ops::INTERSECTION, Ops::DEFAULT_AMPLITUDE));
    }
    PolygonSet remainder = faceSet;
    for (const auto& [edge, strip] : strips)
        if (strip.set)
            remainder = Ops::apply(remainder, *strip.set, Ops::DIFFERENCE, Ops::DEFAULT_AMPLITUDE);
    remainderSet = nonEmpty(std::move(remainder));
}

double SetbackFace::remainderArea() const {
    if (!remainderSet)
        return 0.0;
    // Without holes the integer polygons give the area directly: a unit square is 8192 * 8192 grid
    // units, times 2^-26 equals 1. With holes a mesh is needed, because the polygon set still
    // covers them.
    if (holeVolumes.empty()) {
        double area = 0.0;
        for (const Ops::Polygon& p : *remainderSet)
            area += static_cast<double>(boost::polygon::area(p));
        return area * GRID_AREA;
    }
    std::unique_ptr<Mesh> m = polygonSetToMesh(*this, *remainderSet, nullptr);
    if (!m)
        return 0.0;
    cutHoles(*m);
    return m->getArea();
}

// The piece must be in the scope frame, like the volumes. A face without holes leaves it
// unchanged.
void SetbackFace::cutHoles(Mesh& piece) const {
    for (const std::unique_ptr<Mesh>& volume : holeVolumes)
        piece.cutWithVolume(*volume, nullptr, -HOLE_CUT_REACH, HOLE_CUT_REACH, static_cast<float>(TOLERANCE));
}

} // namespace setback
