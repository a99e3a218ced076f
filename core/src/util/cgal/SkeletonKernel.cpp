// Checked skeleton creation and the sanity checks of a skeleton against its ring.
#include "util/cgal/SkeletonKernel.h"
#include "util/cgal/RingMerge.h"

#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/compute_outer_frame_margin.h>
#include <CGAL/create_offset_polygons_2.h>
#include <CGAL/create_straight_skeleton_2.h>
#include <CGAL/exceptions.h>

#include <cmath>
#include <limits>

namespace cgal {

namespace {

bool finite(const Point& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool finiteRing(const std::vector<Point>& ring) {
    return ring.size() >= 3 && std::all_of(ring.begin(), ring.end(), finite);
}

// Only CGAL's own failures become null; other exceptions pass through to the caller.
template <typename Build> SkeletonPtr guarded(Build build) {
    try {
        return build();
    } catch (const CGAL::Failure_exception&) {
        return {};
    }
}

using Direction = Kernel::Vector_2;

// Unit vector; one not longer than 1e-25 (single precision) becomes (0, 1).
Direction unit(const Direction& v) {
    const double length = std::sqrt(v.squared_length());
    if (!(length > static_cast<double>(1e-25f)))
        return {0, 1};
    return v / length;
}

// The angle between two unit vectors through the chord length, accurate near 0 and pi.
double angleBetween(const Direction& u, const Direction& w) {
    // The chord between unit vectors is twice the sine of half the angle; for obtuse angles the
    // supplement is measured instead. The asin argument thus stays near 0.71 or less, away from 1,
    // where rounding could leave its domain. At 90 degrees the chord is 1.414 and asin(0.707) is
    // 45 degrees, doubled to 90.
    if (u * w >= 0)
        return 2 * std::asin(std::sqrt((u - w).squared_length()) / 2);
    return M_PI - 2 * std::asin(std::sqrt((-u - w).squared_length()) / 2);
}

bool withinBox(const Point& p, double xmin, double xmax, double ymin, double ymax, double margin) {
    // The limits are inclusive, and a NaN coordinate fails the comparisons, so such a point counts
    // as outside.
    return xmin - margin <= p.x() && p.x() <= xmax + margin && ymin - margin <= p.y() && p.y() <= ymax + margin;
}

} // namespace

void faceToPoints(const util::Mesh& mesh, std::size_t face, bool reversed, std::vector<Point>& out, float& meanZ) {
    const auto& corners = mesh.faces[face].vertexIndices;
    float sum = 0.f;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto& v = mesh.vertices[corners[reversed ? corners.size() - 1 - k : k]];
        // Points are appended without clearing `out`, so what it already holds stays in front.
        // Reversed, a face of four corners is read as 3, 2, 1, 0.
        out.emplace_back(v.x, v.y);
        sum += v.z;
    }
    // A face without corners gets a mean of 0 rather than a division by zero.
    meanZ = corners.empty() ? 0.f : sum * (1.f / static_cast<float>(corners.size()));
}

bool atInfiniteTime(const SkeletonVertex& v) {
    return v->has_infinite_time() || v->time() >= static_cast<double>(std::numeric_limits<float>::max());
}

bool isUsableRing(const std::vector<Point>& ring) {
    // The order matters: is_simple_2 runs only once the ring is known to have three finite points
    // or more.
    return finiteRing(ring) && CGAL::is_simple_2(ring.begin(), ring.end(), Kernel());
}

// Simplicity is not checked here, so callers test their rings with isUsableRing first. A null
// result means a non-finite or too short ring, or a CGAL failure.
SkeletonPtr interiorSkeleton(const std::vector<Point>& outer, const std::vector<Ring>& holes) {
    if (!finiteRing(outer))
        return {};
    for (const auto& hole : holes)
        if (!finiteRing(std::vector<Point>(hole.vertices_begin(), hole.vertices_end())))
            return {};
    std::vector<std::vector<Point>> holePoints;
    for (const auto& hole : holes)
        holePoints.emplace_back(hole.vertices_begin(), hole.vertices_end());
    // The work check stands outside guarded and before the engine call, so a polygon that is too
    // dense is reported as an exception and not as a null skeleton.
    checkSkeletonWork(skeletonWork(outer, holePoints, false));
    return guarded([&] {
        return CGAL::create_interior_straight_skeleton_2(outer.begin(), outer.end(), holes.begin(), holes.end(),
                                                         Kernel());
    });
}

SkeletonPtr exteriorSkeleton(double maxOffset, const std::vector<Point>& ring) {
    // Writing the test as !(maxOffset > 0) also refuses NaN, which a plain maxOffset <= 0 would
    // let through; isfinite then refuses infinity.
    if (!finiteRing(ring) || !(maxOffset > 0) || !std::isfinite(maxOffset))
        return {};
    checkSkeletonWork(skeletonWork(ring, {}, true));
    return guarded(
        [&] { return CGAL::create_exterior_straight_skeleton_2(maxOffset, ring.begin(), ring.end(), Kernel()); });
}

SkeletonPtr partialInteriorSkeleton(double maxTime, const std::vector<Point>& ring) {
    if (!finiteRing(ring) || !(maxTime > 0) || !std::isfinite(maxTime))
        return {};
    checkSkeletonWork(skeletonWork(ring, {}, false));
    const std::vector<Ring> noHoles;
    // CGAL 5.5 has the partial skeleton only in its internal namespace, behind its high-level offset calls.
    return guarded([&] {
        return CGAL::CGAL_SS_i::create_partial_interior_straight_skeleton_2(maxTime, ring.begin(), ring.end(),
                                                                            noHoles.begin(), noHoles.end(), Kernel());
    });
}

bool checkSkeletonBounds(const std::vector<Point>& ring, const SkeletonPtr& skeleton) {
    if (!skeleton)
        return false;
    double xmin = std::numeric_limits<double>::max(), ymin = xmin;
    // The negated maximum is needed here, as numeric_limits<double>::min() is the smallest
    // positive normal value and would spoil the box of a ring with negative coordinates.
    double xmax = -std::numeric_limits<double>::max(), ymax = xmax;
    for (const auto& p : ring) {
        xmin = std::min(xmin, p.x());
        xmax = std::max(xmax, p.x());
        ymin = std::min(ymin, p.y());
        ymax = std::max(ymax, p.y());
    }
    constexpr double halvingTolerance = 0.00017453292129831807; // 0.01 degree, single precision
    for (auto v = skeleton->vertices_begin(); v != skeleton->vertices_end(); ++v) {
        // The margin is one unit: a ring spanning 0 to 10 in x accepts skeleton vertices from -1
        // to 11.
        if (!withinBox(v->point(), xmin, xmax, ymin, ymax, 1.0))
            return false;
        if (v->is_skeleton())
            continue;
        // h arrives at the corner from the previous one, h->next() leaves along the bisector to
        // the node, and turning round that edge leads to the next corner.
        const Halfedge h = v->halfedge();
        const Point& previous = h->opposite()->vertex()->point();
        const Point& node = h->next()->vertex()->point();
        const Point& next = h->next()->opposite()->next()->vertex()->point();
        const Direction toPrevious = unit(previous - v->point());
        const Direction toNode = unit(node - v->point());
        const Direction toNext = unit(next - v->point());
        // Both halves are unsigned angles of at most 180 degrees, so reflex corners work too: at
        // 270 degrees each half is 135. At a right angle both are 45 and the difference is 0.
        if (std::abs(angleBetween(toPrevious, toNode) - angleBetween(toNode, toNext)) > halvingTolerance)
            return false;
    }
    return true;
}

bool checkExteriorSkeletonBounds(const std::vector<Point>& ring, const SkeletonPtr& skeleton, double distance) {
    if (!skeleton)
        return false;
    // The exterior skeleton is built inside an added frame whose corners are vertices as well. The
    // box is therefore widened by the frame's margin for this distance, plus one unit of slack;
    // without a margin the check fails.
    const auto margin = CGAL::compute_outer_frame_margin(ring.begin(), ring.end(), distance);
    if (!margin)
        return false;
    const CGAL::Bbox_2 box = CGAL::bbox_2(ring.begin(), ring.end());
    for (auto v = skeleton->vertices_begin(); v != skeleton->vertices_end(); ++v)
        if (!withinBox(v->point(), box.xmin(), box.xmax(), box.ymin(), box.ymax(), *margin + 1.0))
            return false;
    return true;
}

} // namespace cgal
