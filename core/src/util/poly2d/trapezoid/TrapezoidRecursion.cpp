// The two-level recursion of the rectangle search. Leaf calls of one step come in a fixed order:
// the walls, then the pieces, then the crossed trapezoids. The first level turns each wall's
// region a quarter clockwise so the wall lies horizontal; the second level turns its own walls
// back, so the regions it hands over are in the caller's frame.
#include "util/poly2d/trapezoid/Trapezoidalization.h"

#include <algorithm>

namespace util {

namespace {

using Index = Trapezoidalization::Index;
using Vertex = Trapezoidalization::Vertex;

// Last step of the two walks in extractHistogram; it stops a walk from going straight back along
// the chord it just used.
enum class Move { None, Up, Down, Along };

// Maps (x, y) to (y, -x), so (2, 5) becomes (5, -2). The greatest y becomes the greatest x, hence
// top turns into right, and left into top. Chord links are carried over unchanged and no longer
// describe vertical chords, so the region must be decomposed again.
void rotateClockwise(Trapezoidalization& t) {
    for (auto& v : t.vertices)
        v = {v.y, -v.x, v.next, v.steiner, v.above, v.below, v.hasAbove, v.hasBelow};
    std::swap(t.hasXExtremes, t.hasYExtremes);
    const Index top = t.topVertex, bottom = t.bottomVertex, left = t.leftVertex, right = t.rightVertex;
    t.rightVertex = top;
    t.leftVertex = bottom;
    t.topVertex = left;
    t.bottomVertex = right;
}

// The inverse turn, (x, y) to (-y, x): top becomes left and right becomes top.
void rotateCounterClockwise(Trapezoidalization& t) {
    for (auto& v : t.vertices)
        v = {-v.y, v.x, v.next, v.steiner, v.above, v.below, v.hasAbove, v.hasBelow};
    std::swap(t.hasXExtremes, t.hasYExtremes);
    const Index top = t.topVertex, bottom = t.bottomVertex, left = t.leftVertex, right = t.rightVertex;
    t.topVertex = right;
    t.bottomVertex = left;
    t.leftVertex = top;
    t.rightVertex = bottom;
}

// The region of points that see the wall held in `wall`'s top and bottom vertices, turned so the
// wall lies horizontal and decomposed again.
Trapezoidalization wallHistogram(const Trapezoidalization& wall, void (*rotate)(Trapezoidalization&)) {
    Trapezoidalization rotated;
    // The old Steiner points belong to vertical chords of the unturned frame, so they go before
    // the turn. The wall's two ends survive even if they are Steiner points, because they are
    // reference vertices.
    wall.removeSteinerPoints(rotated);
    rotate(rotated);
    // Both directions and the chords are needed: extractHistogram climbs and descends along them
    // on both sides of the wall.
    rotated.trapezoidalize(true, true);
    Trapezoidalization histogram;
    rotated.extractHistogram(histogram);
    return histogram;
}

// One step of either level; `secondLevel` selects the monotone variant.
void recurseStep(const Trapezoidalization& region, Trapezoidalization::RecursionLeaf& leaf, bool secondLevel) {
    // The leaf's bound prunes the whole branch here, before any splitting is done.
    if (!leaf.mayImprove(region, true))
        return;
    // A region with a single x has no median line and no area: nothing to search.
    const auto median = region.medianX();
    if (!median)
        return;
    std::vector<Trapezoidalization::Crossing> crossings;
    std::vector<Trapezoidalization> pieces;
    std::vector<Trapezoidalization::Wall> walls;
    region.crossingsAt(*median, crossings);
    region.splitAtCrossings(crossings, pieces, walls);

    // One copy of the region serves all walls; only the two end indices change from wall to wall.
    // The second level also carries the ends of its base line.
    Trapezoidalization wall;
    wall.vertices = region.vertices;
    wall.hasYExtremes = true;
    if (secondLevel) {
        wall.hasXExtremes = true;
        wall.leftVertex = region.leftVertex;
        wall.rightVertex = region.rightVertex;
    }
    for (const auto& [upper, lower] : walls) {
        wall.topVertex = upper;
        wall.bottomVertex = lower;
        if (!leaf.mayImprove(wall, false))
            continue;
        if (!secondLevel) {
            // After the clockwise turn the wall is the base line, from its former bottom on the
            // left to its former top on the right. The second level then splits this histogram
            // along that base.
            wallHistogram(wall, rotateClockwise).recurseMonotone(leaf);
        } else {
            Trapezoidalization visible;
            // The opposite turn undoes the one from the first level. The leaf receives plain rings
            // without chords.
            wallHistogram(wall, rotateCounterClockwise).removeSteinerPoints(visible);
            leaf.processRegion(visible);
        }
    }
    // The pieces keep their uncut chords, so they need no new sweep. Each lies on one side of the
    // median and therefore has fewer distinct x values, which ends the recursion at a single
    // column.
    for (const auto& piece : pieces)
        recurseStep(piece, leaf, secondLevel);
    // The trapezoids are still in the frame of this level, so the second level passes a flag
    // saying that they are turned.
    for (const auto& crossing : crossings)
        region.processCrossedTrapezoid(crossing, leaf, secondLevel);
}

} // namespace

void Trapezoidalization::recurse(RecursionLeaf& leaf) const {
    recurseStep(*this, leaf, false);
}

void Trapezoidalization::recurseMonotone(RecursionLeaf& leaf) const {
    recurseStep(*this, leaf, true);
}

// Copies ring by ring, renumbering vertices into consecutive runs and dropping all chords. The
// target must be another object, as it is cleared before the source is read.
void Trapezoidalization::removeSteinerPoints(Trapezoidalization& target) const {
    target.vertices.clear();
    target.vertices.reserve(vertices.size());
    target.hasXExtremes = hasXExtremes;
    target.hasYExtremes = hasYExtremes;
    std::vector<bool> visited(vertices.size(), false);
    for (Index i = 0; i < vertices.size(); ++i) {
        if (visited[i])
            continue;
        const Index first = target.vertices.size();
        Index v = i;
        do {
            visited[v] = true;
            const Vertex& p = vertices[v];
            const Index added = target.vertices.size();
            bool reference = false;
            // Records the index the vertex is about to get. It also forces the vertex to be kept,
            // since otherwise the field would name whichever vertex came next.
            const auto refer = [&](bool matches, Index& field) {
                if (matches) {
                    field = added;
                    reference = true;
                }
            };
            if (target.hasXExtremes) {
                refer(v == rightVertex, target.rightVertex);
                refer(v == leftVertex, target.leftVertex);
            }
            if (target.hasYExtremes) {
                refer(v == topVertex, target.topVertex);
                refer(v == bottomVertex, target.bottomVertex);
            }
            if (!p.steiner || reference)
                target.vertices.push_back({p.x, p.y, added + 1, p.steiner, 0, 0, false, false});
            v = p.next;
        } while (v != i);
        // The last vertex of the run points one past the end until it is closed here; a ring that
        // contributed nothing is skipped.
        if (target.vertices.size() > first)
            target.vertices.back().next = first;
    }
}

// Cuts out the part of the region that vertical lines from the base line D to C can reach. It
// walks the boundary from D to C below the base, then from C back to D above it, and takes a chord
// wherever the boundary runs out of sight. It needs chords from trapezoidalize with both
// directions.
void Trapezoidalization::extractHistogram(Trapezoidalization& target) const {
    target.vertices.clear();
    target.vertices.reserve(vertices.size());
    target.hasXExtremes = hasXExtremes;
    target.hasYExtremes = hasYExtremes;
    target.leftVertex = 0;
    const Index n = vertices.size();
    // The value n stands for a vertex that was not copied.
    std::vector<Index> renumbered(n, n);
    const Index D = leftVertex;
    const Index C = rightVertex;
    const double baseY = vertices[D].y;
    bool topRecorded = false;
    bool bottomRecorded = false;

    const auto append = [&](Index v, bool keepAbove, bool keepBelow, bool steiner) {
        const Vertex& p = vertices[v];
        const Index added = target.vertices.size();
        renumbered[v] = added;
        target.vertices.push_back(
            {p.x, p.y, added + 1, steiner, keepAbove ? p.above : 0, keepBelow ? p.below : 0, keepAbove, keepBelow});
        return added;
    };
    // A walk on broken links would never reach its end; no sound region needs more steps.
    const std::size_t stepLimit = 3 * n + 3;

    Move last = Move::None;
    std::size_t steps = 0;
    for (Index v = D; v != C && steps < stepLimit; ++steps) {
        const Vertex& p = vertices[v];
        const Vertex& q = vertices[p.next];
        // A chord whose upper end is still below the base means that the boundary ahead is hidden
        // behind that end, so the walk climbs past it. With the base at 0, a chord from -3 to -1
        // is climbed, while one from -3 to 2 crosses the base and is kept.
        if (p.hasAbove && last != Move::Down && (vertices[p.above].y < baseY || p.above == C)) {
            if (last != Move::Up)
                append(v, false, false, false);
            v = p.above;
            last = Move::Up;
        } else if (!p.hasBelow || last == Move::Up || (q.x > p.x && q.y <= baseY)) {
            // Below the base only chords going up can cross it, so chords going down are dropped.
            // A Steiner vertex keeps its flag only if its upward chord is unchanged; otherwise it
            // may now be a corner.
            const bool keepAbove = p.hasAbove && last != Move::Down && v != D;
            const Index added = append(v, keepAbove, false, keepAbove == p.hasAbove && p.steiner);
            if (target.hasYExtremes && v == bottomVertex) {
                target.bottomVertex = added;
                bottomRecorded = true;
            }
            v = p.next;
            last = Move::Along;
        } else {
            // The boundary turns back or rises above the base, so the walk drops down the chord to
            // the next visible part.
            if (last != Move::Down)
                append(v, p.hasAbove && v != D, false, false);
            v = p.below;
            last = Move::Down;
        }
    }
    // The second walk stores C in its first step, whichever branch it takes, so C gets this index.
    // D got index 0 in the same way.
    target.rightVertex = target.vertices.size();

    last = Move::None;
    steps = 0;
    // The same walk turned by half a circle: above and below, left and right, and the comparisons
    // with baseY swap roles.
    for (Index v = C; v != D && steps < stepLimit; ++steps) {
        const Vertex& p = vertices[v];
        const Vertex& q = vertices[p.next];
        if (p.hasBelow && last != Move::Up && (vertices[p.below].y > baseY || p.below == D)) {
            if (last != Move::Down)
                append(v, false, false, false);
            v = p.below;
            last = Move::Down;
        } else if (!p.hasAbove || last == Move::Down || (q.x < p.x && q.y >= baseY)) {
            const bool keepBelow = p.hasBelow && last != Move::Up && v != C;
            const Index added = append(v, false, keepBelow, keepBelow == p.hasBelow && p.steiner);
            if (target.hasYExtremes && v == topVertex) {
                target.topVertex = added;
                topRecorded = true;
            }
            v = p.next;
            last = Move::Along;
        } else {
            if (last != Move::Up)
                append(v, false, p.hasBelow && v != C, false);
            v = p.above;
            last = Move::Up;
        }
    }
    if (target.vertices.empty())
        return;
    target.vertices.back().next = 0;
    for (auto& p : target.vertices) {
        // Links to vertices that were not copied are switched off here, so the remaining chords
        // have both ends in the target.
        if (p.hasAbove) {
            p.above = renumbered[p.above];
            p.hasAbove = p.above < target.vertices.size();
        }
        if (p.hasBelow) {
            p.below = renumbered[p.below];
            p.hasBelow = p.below < target.vertices.size();
        }
    }
    // Reference fields never point outside the target: an unrecorded end becomes the target's
    // highest (lowest) vertex, the first in index order.
    const auto byY = [](const Vertex& a, const Vertex& b) { return a.y < b.y; };
    const auto& tv = target.vertices;
    if (!topRecorded)
        target.topVertex = static_cast<Index>(std::max_element(tv.begin(), tv.end(), byY) - tv.begin());
    if (!bottomRecorded)
        target.bottomVertex = static_cast<Index>(std::min_element(tv.begin(), tv.end(), byY) - tv.begin());
}

// Builds the trapezoid as its own ring of four, counter-clockwise from the upper right corner:
// upper right, upper left, lower left, lower right. The sweep has split both edges at the walls,
// so the edge ends are exactly the corners.
void Trapezoidalization::processCrossedTrapezoid(const Crossing& crossing, RecursionLeaf& leaf, bool rotated) const {
    const auto corner = [&](Index v, Index next) {
        return Vertex{vertices[v].x, vertices[v].y, next, false, 0, 0, false, false};
    };
    const auto [u, l] = crossing;
    Trapezoidalization z;
    z.vertices.reserve(4);
    z.vertices.push_back(corner(u, 1));
    z.vertices.push_back(corner(vertices[u].next, 2));
    z.vertices.push_back(corner(l, 3));
    z.vertices.push_back(corner(vertices[l].next, 0));
    leaf.processTrapezoid(z, 0, 2, 1, 3, rotated);
}

} // namespace util
