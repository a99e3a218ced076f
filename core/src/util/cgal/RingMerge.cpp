// Merging straight corners before the skeleton, the engine's work bound, and the faces of merged
// edges cut back into one face per input edge.
#include "util/cgal/RingMerge.h"
#include "util/cgal/SkeletonOps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace cgal {

namespace {

// About four single-precision steps of the ring's extent: input deviating less is rounding.
constexpr double STRAIGHT_TOLERANCE = 2.5e-7;
// Corners merged into one edge at most; bounds the quadratic check of a run.
constexpr std::size_t MAX_RUN = 1024;

// The clamp measures points beyond an end to that end: for a = (0, 0), b = (4, 0) and p = (6, 0),
// t drops from 1.5 to 1 and the distance is 2. A spike running past its neighbour is thus not
// taken for straight. If a and b coincide, the distance to a is returned.
double distanceToSegment(const Point& p, const Point& a, const Point& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

double extentOf(const std::vector<Point>& ring) {
    const CGAL::Bbox_2 box = CGAL::bbox_2(ring.begin(), ring.end());
    return std::max(box.xmax() - box.xmin(), box.ymax() - box.ymin());
}

// Positive for a left turn at b, negative for a right turn, 0 when straight; (0, 0), (1, 0), (1,
// 1) gives 1.
double cross(const Point& a, const Point& b, const Point& c) {
    return (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
}

} // namespace

// Goes round once from a corner sure to stay, stretching each edge as far as the corners it skips
// allow. With corners (0, 0), (1, 0), (2, 0), (2, 2), (0, 2) it keeps the sources 0, 2, 3, 4.
MergedRing mergeStraightCorners(const std::vector<Point>& ring) {
    const std::size_t n = ring.size();
    MergedRing out;
    if (n < 4) {
        out.points = ring;
        for (std::size_t k = 0; k < n; ++k)
            out.source.push_back(k);
        return out;
    }
    // Scaled by the ring's larger side: a ring 100 wide tolerates 2.5e-5.
    const double tolerance = STRAIGHT_TOLERANCE * extentOf(ring);
    // The lowest-leftmost corner is on the hull and a true corner of any ring that is not flat.
    std::size_t start = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (std::make_pair(ring[k].x(), ring[k].y()) < std::make_pair(ring[start].x(), ring[start].y()))
            start = k;
    const auto at = [&](std::size_t k) -> const Point& { return ring[(start + k) % n]; };
    std::size_t a = 0;
    while (a < n) {
        out.points.push_back(at(a));
        out.source.push_back((start + a) % n);
        std::size_t b = a + 1;
        // b stays below n, so the start corner is never merged, yet at(b + 1) may wrap to it and
        // the last edge can close the ring.
        while (b < n && b - a < MAX_RUN) {
            bool straight = true;
            // All skipped corners are tested again for each new end, because the segment turns as
            // it grows. Testing just the newest would let the small bends of a gentle curve add up
            // unnoticed.
            for (std::size_t k = a + 1; k <= b && straight; ++k)
                straight = distanceToSegment(at(k), at(a), at(b + 1)) <= tolerance;
            if (!straight)
                break;
            ++b;
        }
        a = b;
    }
    // Too little is left to enclose an area, so the input comes back whole, numbered from 0 and
    // not from the start corner.
    if (out.points.size() < 3) {
        out.points = ring;
        out.source.clear();
        for (std::size_t k = 0; k < n; ++k)
            out.source.push_back(k);
    }
    return out;
}

// A counter-clockwise square has no reflex corner, so seen from inside it costs (0 + 1) * 4 = 4,
// and from outside (4 + 1) * 4 = 20. The added 1 keeps the work from being 0 for a ring without
// starts.
std::uint64_t skeletonWork(const std::vector<Point>& outer, const std::vector<std::vector<Point>>& holes,
                           bool reflexOfOutside) {
    std::uint64_t corners = outer.size(), starts = 0;
    const auto countStarts = [&](const std::vector<Point>& ring, bool convexStarts) {
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k) {
            const double turn = cross(ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]);
            starts += (convexStarts ? turn > 0 : turn < 0) ? 1 : 0;
        }
    };
    countStarts(outer, reflexOfOutside);
    for (const auto& hole : holes) {
        corners += hole.size();
        // The test flips for holes: with rings that all run counter-clockwise, a hole's convex
        // corners are the ones that stick into the area around it.
        countStarts(hole, !reflexOfOutside);
    }
    return (starts + 1) * corners;
}

void checkSkeletonWork(std::uint64_t work) {
    // Work equal to the limit still passes. The toolbox functions catch this exception type and
    // return an empty result.
    if (work > MAX_SKELETON_WORK)
        throw SkeletonTooDenseRT("polygon too dense for the straight skeleton (" + std::to_string(work) +
                                 " split candidates, limit " + std::to_string(MAX_SKELETON_WORK) + ")");
}

// Clips each merged edge's face once per input edge, turns the list to input order and finally
// threads the new points into the rings. Vertices are only appended, so existing indices stay
// valid.
bool splitMergedEdgeFaces(const std::vector<Point>& input, const MergedRing& merged, util::Mesh::VertexList& vertices,
                          util::Mesh::PolygonList& faces, util::Mesh::PolygonList& rings) {
    const std::size_t n = input.size(), m = merged.points.size();
    if (faces.size() != m || m == 0 || merged.source.size() != m)
        return false;
    util::Mesh::PolygonList split;
    split.reserve(n);
    // New point per (polygon edge, cut corner), shared by the two faces on either side of the cut.
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::size_t>, std::uint32_t> cutPoints;
    // Points to insert into ring edges: (from, to) -> (parameter along it, vertex).
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::pair<double, std::uint32_t>>> onEdges;

    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t first = merged.source[k];
        const std::size_t last = merged.source[(k + 1) % m];
        // Counts the corners merged into this edge, across the wrap as well. With n = 5, sources 0
        // and 2 give 1, while 4 and 0 give 0 and the face is taken over uncut.
        const std::size_t inner = (last + n - first) % n - 1;
        if (inner == 0 || inner == n - 1) {
            split.push_back(faces[k]);
            continue;
        }
        const Point& A = input[first];
        const Point& B = input[last];
        const double length = std::hypot(B.x() - A.x(), B.y() - A.y());
        const double ux = (B.x() - A.x()) / length, uy = (B.y() - A.y()) / length;
        // Distance along the edge from A. Comparing it with a cut's value tells on which side of
        // that perpendicular a point lies.
        const auto along = [&](double x, double y) { return (x - A.x()) * ux + (y - A.y()) * uy; };
        std::vector<double> cuts;
        for (std::size_t j = 1; j <= inner; ++j) {
            const Point& c = input[(first + j) % n];
            cuts.push_back(along(c.x(), c.y()));
        }
        // Cut j at corner first + 1 + j; the parts between cut j - 1 and cut j in order. Every edge of
        // a clipped polygon lies on an edge of the face (its index kept) or on a cut (NONE).
        const util::Mesh::IndexList& original = faces[k].vertexIndices;
        constexpr std::size_t NONE = ~std::size_t{0};
        // Corners at 1 and 3 on an edge of length 4 give three parts: up to 1, from 1 to 3, and
        // from 3 on. Each starts from the whole face, so the first and the last need one clip and
        // those between need two.
        for (std::size_t part = 0; part <= inner; ++part) {
            std::vector<std::uint32_t> polygon = original.toVector();
            std::vector<std::size_t> edgeOf(original.size());
            for (std::size_t i = 0; i < edgeOf.size(); ++i)
                edgeOf[i] = i;
            // Keeps the half of the polygon on one side of a cut, replacing both lists together so
            // that edgeOf[i] still describes the edge from corner i to the next.
            const auto clip = [&](std::size_t cut, bool keepAbove) {
                std::vector<std::uint32_t> kept;
                std::vector<std::size_t> keptEdges;
                const std::size_t count = polygon.size();
                const auto side = [&](std::uint32_t v) { return along(vertices[v].x, vertices[v].y) - cuts[cut]; };
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint32_t p = polygon[i], q = polygon[(i + 1) % count];
                    const double sp = side(p), sq = side(q);
                    // A vertex exactly on the cut counts as inside for both directions, so it goes
                    // to the parts on either side and no crossing has to be made there.
                    const bool inP = keepAbove ? sp >= 0 : sp <= 0;
                    const bool inQ = keepAbove ? sq >= 0 : sq <= 0;
                    if (inP) {
                        kept.push_back(p);
                        keptEdges.push_back(edgeOf[i]);
                    }
                    // Edges marked NONE lie on another cut of this face. Cuts are parallel, so
                    // there is no crossing to work out on them.
                    if (inP == inQ || sp == 0 || sq == 0 || edgeOf[i] == NONE)
                        continue;
                    // The crossing is worked on the face's own edge, so both sides of a cut share it.
                    const std::size_t e = edgeOf[i];
                    const std::uint32_t a = original[e], b = original[(e + 1) % original.size()];
                    const auto key = std::make_tuple(std::min(a, b), std::max(a, b), cut);
                    auto found = cutPoints.find(key);
                    if (found == cutPoints.end()) {
                        const double sa = side(a), sb = side(b);
                        // The share of the way from a to b: sides of -1 and 3 give -1 / -4 = 0.25.
                        // The ends lie on opposite sides of the cut, so the divisor is not 0.
                        const double t = sa / (sa - sb);
                        util::Vector3<float> v{static_cast<float>(vertices[a].x + t * (vertices[b].x - vertices[a].x)),
                                               static_cast<float>(vertices[a].y + t * (vertices[b].y - vertices[a].y)),
                                               vertices[a].z};
                        // Distance of the new point from the line through A and B. Practically on
                        // that line, the point belongs to the contour edge and takes the input
                        // corner's own coordinates, so the outline gets back a corner that merging
                        // had shifted by rounding.
                        const double offBase = std::abs((v.x - A.x()) * uy - (v.y - A.y()) * ux);
                        if (offBase < 1e-6 * length) {
                            const Point& corner = input[(first + 1 + cut) % n];
                            v.x = static_cast<float>(corner.x());
                            v.y = static_cast<float>(corner.y());
                        }
                        found = cutPoints.emplace(key, static_cast<std::uint32_t>(vertices.size())).first;
                        vertices.push_back(v);
                        // Stored for both directions, since a ring may run along the edge either
                        // way; seen from b, the same point lies at 1 - t.
                        onEdges[{a, b}].emplace_back(t, found->second);
                        onEdges[{b, a}].emplace_back(1 - t, found->second);
                    }
                    kept.push_back(found->second);
                    // Entering, the rest of the face's edge follows; leaving, the cut.
                    keptEdges.push_back(inQ ? edgeOf[i] : NONE);
                }
                polygon.swap(kept);
                edgeOf.swap(keptEdges);
            };
            if (part > 0)
                clip(part - 1, true);
            if (part < inner)
                clip(part, false);
            // Copied from the merged face, so that what a polygon holds besides its corners
            // carries over to each part.
            util::Mesh::Polygon face = faces[k];
            face.vertexIndices.assign(polygon.begin(), polygon.end());
            split.push_back(std::move(face));
        }
    }
    if (split.size() != n)
        return false;
    // split[j] is the face of input edge source[0] + j.
    std::rotate(split.begin(), split.begin() + static_cast<std::ptrdiff_t>((n - merged.source[0]) % n), split.end());
    faces.swap(split);

    for (auto& ring : rings) {
        util::Mesh::IndexList corners;
        const std::size_t count = ring.vertexIndices.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t p = ring.vertexIndices[i], q = ring.vertexIndices[(i + 1) % count];
            corners.push_back(p);
            auto found = onEdges.find({p, q});
            if (found == onEdges.end())
                continue;
            // Sorting by the parameter puts the points in running order from p. Cuts at 0.25 and
            // 0.6 are stored as 0.75 and 0.4 the other way, so there the second one comes first.
            // Without these points the ring would pass by corners of the split faces without using
            // them.
            std::sort(found->second.begin(), found->second.end());
            for (const auto& [t, v] : found->second)
                corners.push_back(v);
        }
        ring.vertexIndices = corners;
    }
    return true;
}

} // namespace cgal
