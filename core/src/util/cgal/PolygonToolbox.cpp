// The polygon toolbox over flat float triples: a y-up world whose polygons lie in the x-z plane.
#include "util/cgal/SkeletonKernel.h"
#include "util/cgal/SkeletonOps.h"

#include <CGAL/create_offset_polygons_2.h>
#include <CGAL/exceptions.h>

#include <limits>

namespace cgal {

namespace {

// The (x, z) ring of the triples, in input order or reversed, and the mean y; empty unless usable.
// Fewer than three points enclose nothing (and would make the mean height 0 / 0).
std::vector<Point> planarRing(const float* points, std::uint64_t count, bool reversed, float& meanHeight) {
    std::vector<Point> ring;
    if (count < 3)
        return ring;
    ring.reserve(count);
    float sum = 0.f;
    for (std::uint64_t k = 0; k < count; ++k) {
        // Backwards with 4 points, k = 0 reads point 3, which starts at float 9.
        const float* p = points + 3 * (reversed ? count - 1 - k : k);
        ring.emplace_back(p[0], p[2]);
        sum += p[1];
    }
    // Set before the ring is checked, so a caller may get a height with an empty ring. Below three
    // points it is left untouched.
    meanHeight = sum * (1.f / static_cast<float>(count));
    if (!isUsableRing(ring))
        ring.clear();
    return ring;
}

// Undoes the mapping of planarRing: the plane's y goes back to the third place, and the height
// fills the middle.
void appendTriple(std::vector<float>& out, const Point& p, float height) {
    out.push_back(static_cast<float>(p.x()));
    out.push_back(height);
    out.push_back(static_cast<float>(p.y()));
}

// Sums a fan of triangles from corner 0, positive for a counter-clockwise ring. The unit square
// adds 1 and 1, halved to 1. Working relative to q0 keeps the products small for rings far from
// the origin.
double signedArea(const Ring& ring) {
    if (ring.size() < 3)
        return 0.0;
    const Point& q0 = ring[0];
    double sum = 0.0;
    for (std::size_t k = 2; k < ring.size(); ++k) {
        const auto a = ring[k - 1] - q0, b = ring[k] - q0;
        sum += a.x() * b.y() - a.y() * b.x();
    }
    return 0.5 * sum;
}

} // namespace

void computeOffsetPolygons(float distance, const float* points, std::uint64_t count, std::vector<float>& out) {
    // Cleared before the input is read, so `points` must not lie inside `out`. Each early return
    // leaves it empty, which is how the caller learns of a failure.
    out.clear();
    float height = 0.f;
    const std::vector<Point> ring = planarRing(points, count, false, height);
    SkeletonPtr skeleton;
    try {
        skeleton = partialInteriorSkeleton(distance, ring);
    } catch (const SkeletonTooDenseRT&) {
        return;
    }
    if (!skeleton)
        return;
    std::vector<boost::shared_ptr<Ring>> offsets;
    try {
        offsets = CGAL::create_offset_polygons_2<Ring>(static_cast<double>(distance), *skeleton, Kernel());
    } catch (const CGAL::Failure_exception&) {
        return;
    }
    const Ring* largest = nullptr;
    double largestArea = 0.0;
    for (const auto& offset : offsets) {
        const double area = signedArea(*offset);
        // The first ring is taken whatever its area, later ones only if strictly larger. When the
        // polygon falls apart at this distance, only this one ring is returned.
        if (!largest || area > largestArea) {
            largest = offset.get();
            largestArea = area;
        }
    }
    if (!largest)
        return;
    for (const Point& p : largest->vertices())
        appendTriple(out, p, height);
}

void computeSkeletonEdges(const float* points, std::uint64_t count, std::vector<float>& out) {
    out.clear();
    float height = 0.f;
    const std::vector<Point> ring = planarRing(points, count, true, height);
    SkeletonPtr skeleton;
    try {
        skeleton = interiorSkeleton(ring);
    } catch (const SkeletonTooDenseRT&) {
        return;
    }
    if (!skeleton)
        return;
    for (auto f = skeleton->faces_begin(); f != skeleton->faces_end(); ++f) {
        const Halfedge start = f->halfedge();
        Halfedge h = start;
        // Stepping by prev runs against the skeleton's winding and so undoes the reversal of the
        // input: contour edges come out in input direction. Nodes are written at the mean height,
        // without their time.
        do {
            appendTriple(out, h->opposite()->vertex()->point(), height);
            h = h->prev();
        } while (h != start);
        // One lone float ends a face, not a triple: a face of 4 corners takes 13 floats, so a
        // reader has to look for the infinity instead of striding by three.
        out.push_back(std::numeric_limits<float>::infinity());
    }
}

} // namespace cgal
