// Slabs of a geometry along scope-axis or texture-coordinate positions: every position cuts only
// what lies beyond the previous one.
#include "util/meshcuts/GeometrySplit.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <algorithm>

namespace {

using util::Mesh;
using Buckets = std::vector<CoreGeometry::MeshList>;

// Equals the on-cut threshold used by computeAxisDistances, so points snapped onto a cut and
// points merged after it share one length. The texture split rescales it before using it for
// distances.
constexpr float MERGE_TOLERANCE = 8e-4f;

CoreGeometry::MeshList transformedCopies(const CoreGeometry& g, const util::Matrix<float>& transform) {
    util::Matrix<float> m;
    util::Matrix<float>::multiply(m, transform, g.getGeometryToScopeTrafo());
    CoreGeometry::MeshList copies;
    for (const std::unique_ptr<Mesh>& mesh : g.meshes)
        copies.push_back(std::make_unique<Mesh>(*mesh, m));
    return copies;
}

// Cuts each copy at every position, the lower side into the position's bucket; `distances` fills
// the cut's distance list for one position, `textureSet` is -1 for vertex distances.
template <typename Distances>
Buckets cutIntoBuckets(CoreGeometry::MeshList copies, std::size_t n, int textureSet, bool keepEmptyLast,
                       Distances distances) {
    // For n = 2 there are three buckets: one per position and a last one for what lies beyond
    // both.
    Buckets buckets(n + 1);
    std::vector<float> d;
    for (std::unique_ptr<Mesh>& r : copies) {
        for (std::size_t j = 0; j < n; ++j) {
            // Distances are computed anew for each position because r is then a different mesh
            // with its own vertex and coordinate lists.
            distances(*r, j, d);
            std::unique_ptr<Mesh> other;
            Mesh::CutOptions options;
            options.closeCut = true;
            options.other = &other;
            options.keepOther = true;
            options.textureSet = textureSet;
            options.mergeVertices = true;
            options.mergeTolerance = MERGE_TOLERANCE;
            options.removeSmallFaces = true;
            r->cutByDistances(d, options);
            // After the cut r holds the side at or below the position, so positions have to
            // ascend. A mesh from 0 to 9 cut at 2 and 5 gives 0 to 2, 2 to 5 and 5 to 9.
            if (!r->faces.empty())
                buckets[j].push_back(std::move(r));
            // The push above may have moved r out, and both the next pass and the final test
            // dereference it, so it must hold a mesh again here.
            r = other ? std::move(other) : std::make_unique<Mesh>(r ? r->name : std::string());
        }
        // The axis split drops a remainder without faces, while the texture split keeps it, so
        // there the last bucket gets one mesh per copy.
        if (keepEmptyLast || !r->faces.empty())
            buckets[n].push_back(std::move(r));
    }
    return buckets;
}

void toGeometries(Buckets& buckets, std::vector<CoreGeometryRef>& out) {
    out.resize(buckets.size());
    // Empty buckets become geometries too, which keeps out[i] lined up with position i.
    for (std::size_t i = 0; i < buckets.size(); ++i)
        out[i].reset(new CoreGeometry("from split", std::move(buckets[i])));
}

} // namespace

void splitGeometryAlongAxis(const CoreGeometryRef& geometry, const util::Matrix<float>& transform, int axis,
                            const std::vector<float>& positions, std::vector<CoreGeometryRef>& out) {
    Buckets buckets = cutIntoBuckets(
        transformedCopies(*geometry, transform), positions.size(), -1, false,
        [&](const Mesh& r, std::size_t j, std::vector<float>& d) { r.computeAxisDistances(axis, positions[j], d); });
    toGeometries(buckets, out);
}

void splitGeometryAlongUV(const CoreGeometryRef& geometry, const util::Matrix<float>& transform, std::size_t set,
                          bool useV, const std::vector<float>& positions, float uvRange,
                          std::vector<CoreGeometryRef>& out) {
    CoreGeometry::MeshList copies = transformedCopies(*geometry, transform);
    // Without copies the extent stays 0, but the distance callback then never runs, so the
    // tolerance derived from it goes unused.
    float extent = 0.f;
    if (!copies.empty()) {
        util::AABB<float> box = copies[0]->getBoundingBox();
        for (const std::unique_ptr<Mesh>& m : copies)
            box.add(m->getBoundingBox());
        const util::Vector3<float> size = box.max - box.min;
        extent = std::max({size.x, size.y, size.z});
    }
    // Converts the length tolerance into texture units: a uvRange of 2 over an extent of 10 gives
    // 0.2 per unit, hence a tolerance of 1.6e-4.
    const float tolerance = uvRange / extent * MERGE_TOLERANCE;
    Buckets buckets = cutIntoBuckets(std::move(copies), positions.size(), static_cast<int>(set), true,
                                     [&](const Mesh& r, std::size_t j, std::vector<float>& d) {
                                         r.computeUVAxisDistances(set, useV, positions[j], tolerance, d);
                                     });
    toGeometries(buckets, out);
}
