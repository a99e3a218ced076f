// Decomposition of one simple ring: per pass every polygon is cut once, at the shortest edge
// extension over all its reflex vertices.
#include "util/poly2d/ConvexDecomposition.h"

#include <cfloat>
#include <stdexcept>

namespace util {

namespace {

using P2 = Vector2<float>;
using Ring = std::vector<P2>;

constexpr float MIN_PIECE_AREA = 1e-6f;

float squaredDistance(const P2& a, const P2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The cheapest cut seen so far in one polygon. The edge runs from point `edge` to the next one,
// and `hit` lies on it; the other members mean nothing until `found` is set.
struct BestCut {
    bool found = false;
    bool incoming = false;
    std::size_t vertex = 0;
    std::size_t edge = 0;
    P2 hit;
};

// Appends points [first, end) of p.
void appendRange(Ring& out, const Ring& p, std::size_t first, std::size_t end) {
    out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(first), p.begin() + static_cast<std::ptrdiff_t>(end));
}

// The two rings of a cut; the reflex vertex stays out of the ring where it lies on the cut line.
void splitRing(const Ring& p, const BestCut& c, Ring& a, Ring& b) {
    // Take the L-shape (0,0), (2,0), (2,1), (1,1), (1,2), (0,2), cut at vertex 3 by its incoming
    // extension, which hits edge 5 at (0,1). Then aHead is 3 and aTail is 6, so a becomes (0,0),
    // (2,0), (2,1), (0,1) and b becomes (1,1), (1,2), (0,2), (0,1).
    const std::size_t v = c.vertex, e = c.edge, n = p.size();
    const std::size_t aHead = v < e ? (c.incoming ? v : v + 1) : e + 1;
    const std::size_t aTail = v < e ? e + 1 : (c.incoming ? v : v + 1);
    appendRange(a, p, 0, aHead);
    a.push_back(c.hit);
    appendRange(a, p, aTail, n);
    if (c.incoming && v < e) {
        appendRange(b, p, v, e + 1);
        b.push_back(c.hit);
        return;
    }
    b.push_back(c.hit);
    if (v < e)
        appendRange(b, p, v + 1, e + 1);
    else
        appendRange(b, p, e + 1, c.incoming ? v : v + 1);
}

} // namespace

bool splitToConvexPolygons(const std::vector<Vector2<float>>& points, std::vector<Polygon2dPtr>& out,
                           double maxCutLength) {
    std::vector<Polygon2dPtr> work, next;
    work.reserve(16);
    next.reserve(16);
    work.push_back(std::make_shared<Polygon2d>(points));
    // Squared once here so that the candidates can be compared without square roots; with 3 the
    // limit is 9, and a cut of exactly that length is refused.
    const auto limit = static_cast<float>(maxCutLength * maxCutLength);
    for (int pass = 0;; ++pass) {
        bool splitAny = false;
        next.clear();
        for (const Polygon2dPtr& polygon : work) {
            const Ring& p = polygon->points;
            const std::size_t n = p.size();
            float best = FLT_MAX;
            BestCut cut;
            for (std::size_t i = 0; i < n; ++i) {
                if (!polygon->isReflexVertex(i))
                    continue;
                P2 in, outHit;
                std::int32_t inEdge = -1, outEdge = -1;
                polygon->castEdgeExtension(i, (i + n - 1) % n, in, inEdge, false);
                polygon->castEdgeExtension(i, (i + 1) % n, outHit, outEdge, false);
                // Pieces finished before a failure stay in out, so a caller must not read a false
                // return as an untouched list.
                if (inEdge < 0 || outEdge < 0)
                    return false;
                const float e = squaredDistance(p[i], in), j = squaredDistance(p[i], outHit);
                // The incoming cut wins a tie with the outgoing one, and the strict comparison
                // with best lets the earliest vertex win a tie between vertices.
                if (!(j < e) && e < limit && e < best) {
                    best = e;
                    cut = {true, true, i, static_cast<std::size_t>(inEdge), in};
                } else if (j < limit && j < best) {
                    best = j;
                    cut = {true, false, i, static_cast<std::size_t>(outEdge), outHit};
                }
            }
            if (!cut.found) {
                // Reached by convex pieces and by those whose cuts are all too long. Slivers and
                // clockwise rings are dropped here without failing the call.
                if (static_cast<float>(polygon->getSignedArea() * 0.5) > MIN_PIECE_AREA)
                    out.push_back(polygon);
                continue;
            }
            Ring a, b;
            splitRing(p, cut, a, b);
            if (a.size() < 3 || b.size() < 3)
                return false;
            next.push_back(std::make_shared<Polygon2d>(std::move(a)));
            next.push_back(std::make_shared<Polygon2d>(std::move(b)));
            splitAny = true;
        }
        work.swap(next);
        // Tested before the success return, so the pass with this index throws even when it made
        // no cut.
        if (pass == CONVEX_SPLIT_PASS_LIMIT)
            throw std::runtime_error("splitToConvexPolygons() failed.");
        if (!splitAny)
            return true;
    }
}

} // namespace util
