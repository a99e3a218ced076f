// The exported polygon operations over the straight-skeleton toolbox and the convex decomposition.
#include "mox/PolygonOps.h"

#include "util/cgal/SkeletonOps.h"
#include "util/poly2d/ConvexDecomposition.h"
#include "util/poly2d/Polygon2d.h"

#include <cfloat>
#include <cmath>
#include <memory>

namespace VoraZozadez::PolygonOps {

// The unique_ptr frees the vector if the computation throws; release then passes ownership to the
// caller, who gives it back through deleteVector.
const std::vector<float>* computeOffset(float distance, const float* points, std::uint64_t count) {
    auto out = std::make_unique<std::vector<float>>();
    cgal::computeOffsetPolygons(distance, points, count, *out);
    return out.release();
}

const std::vector<float>* computeSkeleton(const float* points, std::uint64_t count) {
    auto out = std::make_unique<std::vector<float>>();
    cgal::computeSkeletonEdges(points, count, *out);
    return out.release();
}

// Returns the convex piece with the largest area as x, y pairs, or null when the decomposition
// fails or yields nothing. The count is in points, not floats: a count of 3 reads six floats. The
// input array is only read; mirroring works on the ring copied from it.
const std::vector<float>* convexify(float* points, std::uint64_t count) {
    std::vector<util::Vector2<float>> ring;
    ring.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k)
        ring.emplace_back(points[2 * k], points[2 * k + 1]);
    // The decomposition wants a counter-clockwise ring: a clockwise one is mirrored and the piece
    // mirrored back.
    const bool mirrored = util::Polygon2d(ring).getSignedArea() < 0.0;
    // For example (0,0), (0,1), (1,0) has area -0.5; negating y gives (0,0), (0,-1), (1,0) with
    // area 0.5.
    if (mirrored)
        for (util::Vector2<float>& p : ring)
            p.y = -p.y;
    std::vector<util::Polygon2dPtr> pieces;
    if (!util::splitToConvexPolygons(ring, pieces, static_cast<double>(FLT_MAX)) || pieces.empty())
        return nullptr;
    const util::Polygon2d* largest = nullptr;
    double largestArea = 0.0;
    for (const util::Polygon2dPtr& piece : pieces) {
        const double area = std::fabs(piece->getSignedArea());
        // The null test accepts the first piece even if its area is 0, so a result exists whenever
        // there are pieces. On equal areas the earlier piece stays.
        if (!largest || area > largestArea) {
            largest = piece.get();
            largestArea = area;
        }
    }
    auto out = std::make_unique<std::vector<float>>();
    out->reserve(2 * largest->points.size());
    for (const util::Vector2<float>& p : largest->points) {
        out->push_back(p.x);
        out->push_back(mirrored ? -p.y : p.y);
    }
    return out.release();
}

// Null is allowed, so the result of a failed convexify can be passed as well.
void deleteVector(const std::vector<float>* vector) {
    delete vector;
}

} // namespace VoraZozadez::PolygonOps
