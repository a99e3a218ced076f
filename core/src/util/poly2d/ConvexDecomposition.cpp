// Decomposition of a polygon with holes: per pass every polygon takes the cut (or bridge) that the
// shortest band of candidates offers first, until no polygon has an admissible cut.
#include "util/poly2d/ConvexDecomposition.h"

#include "util/math/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace util {

namespace {

using P2 = Vector2<float>;
using Ring = std::vector<P2>;
using Polygon = Polygon2DUtils::Polygon2dWithHoles;

// Lengths this close to the first of their band count as equal, so that rounding noise does not
// decide which cut is made.
constexpr float BAND_WIDTH = 8e-4f;
constexpr float DUPLICATE_DISTANCE = 8e-4f;
constexpr float MIN_PIECE_AREA = 1e-6f;
constexpr float MIN_CORNER_ANGLE = 2.f;

// Ring -1 is the outer ring, and 0 and up are hole numbers. The cut runs from vertexIndex to
// hitPoint on the edge that starts at hitEdge. fromIndex tells which edge was extended: the vertex
// before for the incoming edge, vertexIndex itself for the outgoing one.
struct CutCandidate {
    float length = 0.f;
    std::int32_t sourceRing = -1;
    std::uint64_t fromIndex = 0;
    std::uint64_t vertexIndex = 0;
    std::int32_t hitRing = -1;
    std::uint64_t hitEdge = 0;
    P2 hitPoint;
};

float distance(const P2& a, const P2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The unit direction from a to b, (0, 1) when they (nearly) coincide.
P2 unitDirection(const P2& a, const P2& b) {
    Vector3<float> d{b.x - a.x, b.y - a.y, 0.f};
    d.normalize();
    return {d.x, d.y};
}

// The base candidate (source ring and indices set) completed by a hit on ring `ring`.
CutCandidate withHit(const CutCandidate& base, const P2& from, std::int32_t ring, std::int32_t edge, const P2& hit) {
    CutCandidate c = base;
    c.hitRing = ring;
    c.hitEdge = static_cast<std::uint64_t>(edge);
    c.hitPoint = hit;
    c.length = distance(from, hit);
    return c;
}

// Casts from vertex v of `source` along d on the holes (all but `skipHole`), adding their hits.
void castOnHoles(const Polygon& p, const P2& v, const P2& d, std::int32_t skipHole, const CutCandidate& base,
                 std::vector<CutCandidate>& found) {
    for (std::size_t j = 0; j < p.holes.size(); ++j) {
        if (static_cast<std::int32_t>(j) == skipHole)
            continue;
        P2 hit;
        std::int32_t edge = -1;
        p.holes[j]->castRay(v, d, hit, edge);
        if (edge >= 0)
            found.push_back(withHit(base, v, static_cast<std::int32_t>(j), edge, hit));
    }
}

// The shortest of one extension's hits (the earliest on equal lengths).
void addShortest(const std::vector<CutCandidate>& found, std::vector<CutCandidate>& candidates) {
    // An extension yields one candidate at most. The nearest hit is taken because a longer cut
    // would run across the ring that was hit first.
    if (found.empty())
        return;
    const CutCandidate* best = &found[0];
    for (const CutCandidate& c : found)
        if (c.length < best->length)
            best = &c;
    candidates.push_back(*best);
}

// One extension of reflex vertex i of the outer ring: from `from` through i, the angle tested
// against vertex `other`. False when it reaches nothing on the outer ring.
bool outerExtension(const Polygon& p, std::size_t i, std::size_t from, std::size_t other,
                    std::vector<CutCandidate>& candidates) {
    const Polygon2d& o = *p.outer;
    P2 hit;
    std::int32_t edge = -1;
    o.castEdgeExtension(i, from, hit, edge, true);
    if (edge < 0)
        return false;
    // Extending from the next vertex is stored as fromIndex == vertexIndex, which applySingleCut
    // later reads to decide which piece gets the vertex.
    const bool incoming = from != (i + 1) % o.points.size();
    CutCandidate base;
    base.sourceRing = -1;
    base.fromIndex = incoming ? from : i;
    base.vertexIndex = i;
    std::vector<CutCandidate> found;
    // A cut that leaves 2 degrees or less to the other edge would split off a sliver, so that hit
    // is not added. Hits on holes are not tested for this.
    if (angleAtVertex(o.points[other], o.points[i], hit) > MIN_CORNER_ANGLE)
        found.push_back(withHit(base, o.points[i], -1, edge, hit));
    castOnHoles(p, o.points[i], unitDirection(o.points[from], o.points[i]), -1, base, found);
    addShortest(found, candidates);
    return true;
}

// One extension of reflex vertex e of hole k, from vertex `from` through e. False when it reaches
// nothing on the outer ring.
bool holeExtension(const Polygon& p, std::int32_t k, std::size_t e, std::size_t from, bool incoming,
                   std::vector<CutCandidate>& candidates) {
    const Polygon2d& h = *p.holes[static_cast<std::size_t>(k)];
    const P2 d = unitDirection(h.points[from], h.points[e]);
    P2 hit;
    std::int32_t edge = -1;
    // The outer ring is cast first: without a hit there the extension is given up before any hole
    // is tried.
    p.outer->castRay(h.points[e], d, hit, edge);
    if (edge < 0)
        return false;
    CutCandidate base;
    base.sourceRing = k;
    base.fromIndex = incoming ? from : e;
    base.vertexIndex = e;
    std::vector<CutCandidate> found{withHit(base, h.points[e], -1, edge, hit)};
    // The source hole is skipped, so a candidate from a hole ends on the outer ring or on another
    // hole.
    castOnHoles(p, h.points[e], d, k, base, found);
    addShortest(found, candidates);
    return true;
}

// Candidates ascending by length, ties in the order found.
std::vector<CutCandidate> collectCutCandidates(const Polygon& p) {
    std::vector<CutCandidate> candidates;
    const Polygon2d& o = *p.outer;
    const std::size_t n = o.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!o.isReflexVertex(i))
            continue;
        const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
        // The second edge is extended only if the first one reached the outer ring.
        if (outerExtension(p, i, prev, next, candidates))
            outerExtension(p, i, next, prev, candidates);
    }
    for (std::size_t k = 0; k < p.holes.size(); ++k) {
        const Polygon2d& h = *p.holes[k];
        const std::size_t m = h.points.size();
        const auto ring = static_cast<std::int32_t>(k);
        for (std::size_t e = 0; e < m; ++e) {
            if (!h.isReflexVertex(e))
                continue;
            if (holeExtension(p, ring, e, (e + m - 1) % m, true, candidates))
                holeExtension(p, ring, e, (e + 1) % m, false, candidates);
        }
    }
    // selectCuts depends on this order, both to stop at the first length that is too long and to
    // form its bands.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CutCandidate& a, const CutCandidate& b) { return a.length < b.length; });
    return candidates;
}

// True for a cut between the outer ring and a hole in either direction, false for hole to hole:
// source 0 with hit 1 gives false, source -1 with hit 1 gives true.
bool joinsOuterAndHole(const CutCandidate& c) {
    return (c.sourceRing < 0) != (c.hitRing < 0);
}

// The cut to make: one outer-to-outer cut, or a bridge followed by the partner that allows it;
// empty when the polygon is final.
std::vector<CutCandidate> selectCuts(const std::vector<CutCandidate>& candidates, float maxCutLength) {
    std::vector<CutCandidate> scan;
    std::size_t bandStart = 0;
    // Below any real length by more than the band width, so the first candidate opens the first
    // band; closing the empty band before it does nothing.
    float reference = -1.f;
    auto closeBand = [&] {
        // Inside a band the order depends on ring and vertex numbers instead of tiny length
        // differences. Bands that are already closed are not touched.
        std::stable_sort(scan.begin() + static_cast<std::ptrdiff_t>(bandStart), scan.end(),
                         [](const CutCandidate& a, const CutCandidate& b) {
                             if (a.sourceRing != b.sourceRing)
                                 return a.sourceRing < b.sourceRing;
                             if (a.fromIndex != b.fromIndex)
                                 return a.fromIndex < b.fromIndex;
                             return a.vertexIndex < b.vertexIndex;
                         });
        bandStart = scan.size();
    };
    for (const CutCandidate& c : candidates) {
        if (c.length > maxCutLength)
            break;
        // The width is measured from the first length of the band, not from the previous one:
        // 1.0000 and 1.0005 share a band, while 1.0010 opens a new one.
        if (c.length > reference + BAND_WIDTH) {
            closeBand();
            reference = c.length;
        }
        scan.push_back(c);
    }
    // The loop closes a band only when the next one opens, so the last band has to be sorted here.
    closeBand();
    for (std::size_t i = 0; i < scan.size(); ++i) {
        const CutCandidate& c = scan[i];
        // A cut from outer ring to outer ring needs no partner and ends the search. A bridge met
        // earlier in the scan goes first if it has one.
        if (c.sourceRing < 0 && c.hitRing < 0)
            return {c};
        if (!joinsOuterAndHole(c))
            continue;
        // A bridge is taken only if a later candidate starts on the same ring at another vertex.
        // The partner is not cut in this pass: its presence makes the result two entries long,
        // which sends splitToConvexPolys to applyBridge.
        for (std::size_t j = i + 1; j < scan.size(); ++j)
            if (scan[j].sourceRing == c.sourceRing && scan[j].vertexIndex != c.vertexIndex)
                return {c, scan[j]};
    }
    return {};
}

// Points closer than the duplicate distance to their successor go (the last compared with the
// first), all marked on the unchanged ring first.
void removeDuplicatePoints(Ring& ring) {
    const std::size_t n = ring.size();
    // Marking before erasing keeps each comparison between original neighbours. Of points at 0,
    // 0.0005, 0.001 and 5 along a line, the first two go and the third stays for the group.
    std::vector<bool> marked(n, false);
    for (std::size_t i = 0; i < n; ++i)
        marked[i] = distance(ring[i], ring[(i + 1) % n]) < DUPLICATE_DISTANCE;
    // Erasing from the back keeps the marked positions valid.
    for (std::size_t i = n; i-- > 0;)
        if (marked[i])
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
}

// A cleaned ring as a new piece, or nothing when it is too small.
std::optional<Polygon> makePiece(Ring ring) {
    removeDuplicatePoints(ring);
    if (ring.size() < 3)
        return std::nullopt;
    Polygon piece;
    piece.outer = std::make_shared<Polygon2d>(std::move(ring));
    // The area is signed, so a ring wound the other way comes out negative and is refused along
    // with the tiny ones.
    if (static_cast<float>(piece.outer->getSignedArea() * 0.5) <= MIN_PIECE_AREA)
        return std::nullopt;
    return piece;
}

void applySingleCut(const Polygon& p, const CutCandidate& c, std::vector<Polygon2dWithHolesPtr>& next) {
    const Ring& o = p.outer->points;
    // One walk around the ring deals the points to two lists and switches list at the cut vertex
    // and at the hit edge. The hit point goes to both, as it is a corner of either piece.
    Ring lists[2];
    int current = 0;
    // The vertex goes only to the piece where it is a real corner. Take the L shape (0,0), (2,0),
    // (2,1), (1,1), (1,2), (0,2), cut from vertex 3 along its incoming edge to (0,1) on edge 5.
    // The lists become {0, 1, 2, hit} and {3, 4, 5, hit}: in the first, vertex 3 would lie on the
    // straight line from 2 to the hit.
    const bool fromReflex = c.fromIndex == c.vertexIndex;
    for (std::size_t i = 0; i < o.size(); ++i) {
        if (fromReflex)
            lists[current].push_back(o[i]);
        if (i == c.vertexIndex)
            current = 1 - current;
        if (!fromReflex)
            lists[current].push_back(o[i]);
        if (i == c.hitEdge) {
            lists[current].push_back(c.hitPoint);
            lists[1 - current].push_back(c.hitPoint);
            current = 1 - current;
        }
    }
    for (Ring& ring : lists) {
        std::optional<Polygon> piece = makePiece(std::move(ring));
        if (!piece)
            continue;
        // One point decides for the whole hole, on the ground that the cut ends at the nearest
        // ring and so does not run through a hole. The pieces share the hole objects.
        for (const Polygon2dPtr& hole : p.holes)
            if (!hole->points.empty() && piece->outer->contains(hole->points[0]))
                piece->holes.push_back(hole);
        next.push_back(std::make_shared<Polygon>(std::move(*piece)));
    }
}

void applyBridge(const Polygon& p, const CutCandidate& c, std::vector<Polygon2dWithHolesPtr>& next) {
    const Ring& o = p.outer->points;
    const std::int32_t h = c.sourceRing < 0 ? c.hitRing : c.sourceRing;
    const Ring& hole = p.holes[static_cast<std::size_t>(h)]->points;
    const std::size_t m = hole.size();
    Ring ring;
    // Walks the whole hole once from start, wrapping at the end: with four points and start 2 the
    // order is 2, 3, 0, 1.
    auto appendHoleFrom = [&](std::size_t start) {
        for (std::size_t k = 0; k < m; ++k)
            ring.push_back(hole[(start + k) % m]);
    };
    // The bridge is walked in and back out, so the outer vertex and the hit point each appear
    // twice. They survive the duplicate removal because that compares direct neighbours only.
    if (c.sourceRing < 0) {
        ring.insert(ring.end(), o.begin(), o.begin() + static_cast<std::ptrdiff_t>(c.vertexIndex + 1));
        ring.push_back(c.hitPoint);
        appendHoleFrom(c.hitEdge + 1);
        ring.push_back(c.hitPoint);
        ring.insert(ring.end(), o.begin() + static_cast<std::ptrdiff_t>(c.vertexIndex), o.end());
    } else {
        ring.insert(ring.end(), o.begin(), o.begin() + static_cast<std::ptrdiff_t>(c.hitEdge + 1));
        ring.push_back(c.hitPoint);
        // Starting after fromIndex makes the extended hole edge and the bridge one straight edge.
        // For vertex 2 of a four-point hole, extended from vertex 1, the walk is 2, 3, 0, 1 and
        // then the hit point, and the last stretch runs through vertex 2.
        appendHoleFrom(c.fromIndex + 1);
        ring.push_back(c.hitPoint);
        ring.insert(ring.end(), o.begin() + static_cast<std::ptrdiff_t>(c.hitEdge + 1), o.end());
    }
    std::optional<Polygon> piece = makePiece(std::move(ring));
    if (!piece)
        return;
    // The bridged hole is now part of the outer ring. The others carry over without a containment
    // test, since a bridge separates nothing.
    for (std::size_t k = 0; k < p.holes.size(); ++k)
        if (static_cast<std::int32_t>(k) != h)
            piece->holes.push_back(p.holes[k]);
    next.push_back(std::make_shared<Polygon>(std::move(*piece)));
}

} // namespace

// The result is in degrees. With v at the origin, p = (1, 0) and q = (0, 1) give 90.
float angleAtVertex(const Vector2<float>& p, const Vector2<float>& v, const Vector2<float>& q) {
    Vector3<float> a{p.x - v.x, p.y - v.y, 0.f}, b{q.x - v.x, q.y - v.y, 0.f};
    a.normalize();
    b.normalize();
    return Vector3<float>::angle(a, b) * 57.29578f;
}

bool splitToConvexPolys(const Polygon2dWithHolesPtr& polygon, float maxCutLength,
                        std::vector<Polygon2dWithHolesPtr>& pieces) {
    pieces.clear();
    std::vector<Polygon2dWithHolesPtr> work{polygon}, next;
    for (int pass = 0; !work.empty(); ++pass) {
        // At the limit the unfinished polygons are handed out as they are, so pieces can still
        // hold reflex corners or holes.
        if (pass == CONVEX_SPLIT_PASS_LIMIT) {
            pieces.insert(pieces.end(), work.begin(), work.end());
            break;
        }
        next.clear();
        for (const Polygon2dWithHolesPtr& p : work) {
            // Each polygon gets one cut or bridge per pass, and its results wait in next because
            // the vertex numbers of the remaining candidates no longer fit them. No cut within
            // maxCutLength also makes a polygon final, even if it is not convex.
            const std::vector<CutCandidate> cuts = selectCuts(collectCutCandidates(*p), maxCutLength);
            if (cuts.empty())
                pieces.push_back(p);
            else if (cuts.size() == 1)
                applySingleCut(*p, cuts[0], next);
            else
                applyBridge(*p, cuts[0], next);
        }
        work.swap(next);
    }
    // False means that every piece was refused as too small.
    return !pieces.empty();
}

} // namespace util
