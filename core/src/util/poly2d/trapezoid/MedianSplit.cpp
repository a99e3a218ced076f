// One split of a decomposed region at its median line: the crossed trapezoids, their walls and the
// pieces left beside them.
//
// Marks of splitAtCrossings: 1 untouched; bit 2 lower end of a right-wall chord, bit 4 upper end of
// a left-wall chord (either makes the chord a cut chord), bit 8 passed along a crossed trapezoid.
#include "util/poly2d/trapezoid/Trapezoidalization.h"

#include <functional>
#include <limits>

namespace util {

namespace {

using Index = Trapezoidalization::Index;
using Vertex = Trapezoidalization::Vertex;

// The flags are OR-ed onto UNTOUCHED, so a vertex carrying one no longer equals 1 and walkLoops
// will not start there. The lower end of a right wall, for example, holds 1 | 2 = 3.
constexpr std::uint64_t UNTOUCHED = 1;
constexpr std::uint64_t RIGHT_WALL_LOWER = 2;
constexpr std::uint64_t LEFT_WALL_UPPER = 4;
constexpr std::uint64_t ALONG_TRAPEZOID = 8;
constexpr Index NO_LOOP = std::numeric_limits<Index>::max();

// The kind of step walkLoops took last; None holds only before the first step of a loop.
enum class Move { None, Up, Down, Along };

// Walks around each crossed trapezoid, marking the chords that form its side walls and collecting
// them as (upper end, lower end). A crossing names its two edges by their start vertices. The
// upper edge u runs leftward and the lower edge l rightward, so u and l.next are the right
// corners, u.next and l the left ones.
std::vector<std::uint64_t> markWalls(const std::vector<Vertex>& vertices,
                                     const std::vector<Trapezoidalization::Crossing>& crossings,
                                     std::vector<Trapezoidalization::Wall>& walls) {
    std::vector<std::uint64_t> marks(vertices.size(), UNTOUCHED);
    for (const auto& [u, l] : crossings) {
        // Right side, bottom to top: a chord upward is a wall, and where there is none the side is
        // boundary and is followed through next. The loop ends only at u, so it relies on the
        // links of a complete decomposition.
        for (Index v = vertices[l].next; v != u;) {
            if (vertices[v].hasAbove) {
                marks[v] |= RIGHT_WALL_LOWER;
                walls.emplace_back(vertices[v].above, v);
                v = vertices[v].above;
            } else {
                marks[v] |= ALONG_TRAPEZOID;
                v = vertices[v].next;
            }
        }
        marks[u] |= ALONG_TRAPEZOID;
        // Left side, top to bottom, the mirror case: here the mark goes on the upper end of the
        // chord. The differing ends let a later test tell from one chord which side of a trapezoid
        // it bounds.
        for (Index v = vertices[u].next; v != l;) {
            if (vertices[v].hasBelow) {
                marks[v] |= LEFT_WALL_UPPER;
                walls.emplace_back(v, vertices[v].below);
                v = vertices[v].below;
            } else {
                marks[v] |= ALONG_TRAPEZOID;
                v = vertices[v].next;
            }
        }
        marks[l] |= ALONG_TRAPEZOID;
    }
    return marks;
}

// Boundary rings of the regions beside the crossed trapezoids: the walk follows the boundary but
// climbs a left wall or descends a right wall where it meets one.
std::vector<std::vector<Index>> walkLoops(const std::vector<Vertex>& vertices,
                                          const std::vector<std::uint64_t>& marks) {
    std::vector<std::vector<Index>> loops;
    std::vector<bool> visited(vertices.size(), false);
    // A walk on broken links would never return; no sound region needs more steps.
    const std::size_t stepLimit = 4 * vertices.size() + 4;
    // Starting only at untouched vertices keeps the walk out of the crossed trapezoids. Marked
    // vertices can still be entered from a neighbour and then become corners of the loop.
    for (Index i = 0; i < vertices.size(); ++i) {
        if (visited[i] || marks[i] != UNTOUCHED)
            continue;
        auto& loop = loops.emplace_back();
        Move last = Move::None;
        Index v = i;
        std::size_t steps = 0;
        do {
            visited[v] = true;
            const Vertex& p = vertices[v];
            const double nextX = vertices[p.next].x;
            // This vertex is the lower end of a left wall, which bounds the region to its left, so
            // the walk climbs. If it is already climbing and the boundary leaves to the left, the
            // region continues under that edge and the boundary is taken instead.
            if (p.hasAbove && (marks[p.above] & LEFT_WALL_UPPER) && !(last == Move::Up && nextX < p.x)) {
                // Only the vertex where a climb begins is stored, so several chords stacked on one
                // wall become a single straight edge. The far end is stored when the walk turns
                // off.
                if (last != Move::Up)
                    loop.push_back(v);
                v = p.above;
                last = Move::Up;
            } else if (p.hasBelow && (marks[p.below] & RIGHT_WALL_LOWER) && !(last == Move::Down && p.x < nextX)) {
                if (last != Move::Down)
                    loop.push_back(v);
                v = p.below;
                last = Move::Down;
            } else {
                loop.push_back(v);
                v = p.next;
                last = Move::Along;
            }
        } while (v != i && ++steps < stepLimit);
    }
    return loops;
}

// Whether the chord from v to its upper neighbour is a wall of a crossed trapezoid. It needs
// hasAbove. Both ends must be checked because left walls are marked at the top and right walls at
// the bottom; cutBelow gives the same answer from the other end.
bool cutAbove(const std::vector<Vertex>& vertices, const std::vector<std::uint64_t>& marks, Index v) {
    return (marks[vertices[v].above] & LEFT_WALL_UPPER) || (marks[v] & RIGHT_WALL_LOWER);
}

bool cutBelow(const std::vector<Vertex>& vertices, const std::vector<std::uint64_t>& marks, Index v) {
    return (marks[vertices[v].below] & RIGHT_WALL_LOWER) || (marks[v] & LEFT_WALL_UPPER);
}

// Loops joined by uncut chords form one region; regions in order of their first loop.
std::vector<std::vector<Index>> groupLoops(const std::vector<Vertex>& vertices, const std::vector<std::uint64_t>& marks,
                                           const std::vector<std::vector<Index>>& loops) {
    // Vertices that were skipped in the middle of a wall, or belong to no loop, stay at NO_LOOP
    // and join nothing.
    std::vector<Index> loopOf(vertices.size(), NO_LOOP);
    for (Index k = 0; k < loops.size(); ++k)
        for (const Index v : loops[k])
            loopOf[v] = k;
    std::vector<bool> grouped(loops.size(), false);
    std::vector<std::vector<Index>> regions;
    const auto join = [&](std::vector<Index>& region, Index other) {
        const Index k = loopOf[other];
        if (k != NO_LOOP && !grouped[k]) {
            grouped[k] = true;
            region.push_back(k);
        }
    };
    for (Index start = 0; start < loops.size(); ++start) {
        if (grouped[start])
            continue;
        grouped[start] = true;
        auto& region = regions.emplace_back(1, start);
        // The region grows while it is scanned, so it is indexed rather than iterated: push_back
        // may move its storage. This is how a hole is reached from the outer loop through a chain
        // of uncut chords.
        for (std::size_t r = 0; r < region.size(); ++r) {
            for (const Index v : loops[region[r]]) {
                const Vertex& p = vertices[v];
                if (p.hasAbove && !cutAbove(vertices, marks, v))
                    join(region, p.above);
                if (p.hasBelow && !cutBelow(vertices, marks, v))
                    join(region, p.below);
            }
        }
    }
    return regions;
}

// A histogram piece whose cut wall crosses the base line gets a vertex on it back as its end.
void splitAtBaseLine(Trapezoidalization& piece, double baseY) {
    for (Index i = 0; i < piece.vertices.size(); ++i) {
        // Copied, because the push_back below may reallocate the list while p is still needed. The
        // reference q is last used before that.
        const Vertex p = piece.vertices[i];
        const Vertex& q = piece.vertices[p.next];
        // Only a vertical edge with its ends strictly on either side of baseY qualifies. The added
        // vertex lies exactly on baseY, so the loop does not split there again when it reaches it.
        if (p.x != q.x || !((p.y < baseY && baseY < q.y) || (q.y < baseY && baseY < p.y)))
            continue;
        const Index added = piece.vertices.size();
        piece.vertices.push_back({p.x, baseY, p.next, false, 0, 0, false, false});
        piece.vertices[i].next = added;
        // The region lies to the left of its edges, so an upward edge is its right side and a
        // downward one its left side.
        if (p.y < baseY)
            piece.rightVertex = added;
        else
            piece.leftVertex = added;
    }
}

} // namespace

std::optional<double> Trapezoidalization::medianX() const {
    std::set<double> xs;
    for (const auto& v : vertices)
        xs.insert(v.x);
    if (xs.size() < 2)
        return std::nullopt;
    // Halfway between the two middle distinct x values, so the line falls between vertex columns.
    // For x values 0, 1, 4, 9 the index 2 gives 4, its predecessor 1, and the result is 2.5.
    auto upper = std::next(xs.begin(), static_cast<std::ptrdiff_t>(xs.size() / 2));
    auto lower = std::prev(upper);
    return (*lower + *upper) / 2.0;
}

void Trapezoidalization::crossingsAt(double x, std::vector<Crossing>& crossings) const {
    crossings.clear();
    // Edges sorted from top to bottom by their height on the line.
    std::map<double, Index, std::greater<>> byY;
    for (Index i = 0; i < vertices.size(); ++i) {
        const Vertex& a = vertices[i];
        const Vertex& b = vertices[a.next];
        // Vertical edges are skipped, as edgeYAt would divide by zero on them.
        if (a.x == b.x || x < std::min(a.x, b.x) || x > std::max(a.x, b.x))
            continue;
        byY.emplace(edgeYAt(i, x), i);
    }
    crossings.reserve(byY.size() / 2);
    // From top to bottom the line enters and leaves the region in turn, so consecutive edges pair
    // up: heights 9, 6, 4, 1 give the crossings (9, 6) and (4, 1). An edge left without a partner
    // is dropped.
    for (auto it = byY.begin(); it != byY.end();) {
        const Index upper = it->second;
        if (++it == byY.end())
            break;
        crossings.emplace_back(upper, it->second);
        ++it;
    }
}

void Trapezoidalization::splitAtCrossings(const std::vector<Crossing>& crossings,
                                          std::vector<Trapezoidalization>& pieces, std::vector<Wall>& walls) const {
    walls.clear();
    walls.reserve(2 * crossings.size());
    const auto marks = markWalls(vertices, crossings, walls);
    const auto loops = walkLoops(vertices, marks);
    const auto regions = groupLoops(vertices, marks, loops);

    pieces.clear();
    std::vector<Index> renumbered(vertices.size(), 0);
    for (const auto& region : regions) {
        Trapezoidalization& piece = pieces.emplace_back();
        piece.hasYExtremes = hasYExtremes;
        piece.hasXExtremes = hasXExtremes;
        piece.vertices.reserve(vertices.size());
        for (const Index k : region) {
            const Index first = piece.vertices.size();
            for (const Index v : loops[k]) {
                const Index added = piece.vertices.size();
                renumbered[v] = added;
                // The ends of the base line are carried over where this piece contains them. An
                // end that was cut off is supplied by splitAtBaseLine.
                if (piece.hasXExtremes) {
                    if (v == leftVertex)
                        piece.leftVertex = added;
                    else if (v == rightVertex)
                        piece.rightVertex = added;
                }
                const Vertex& p = vertices[v];
                const bool keepAbove = p.hasAbove && !cutAbove(vertices, marks, v);
                const bool keepBelow = p.hasBelow && !cutBelow(vertices, marks, v);
                // A Steiner vertex that loses a chord to a cut is now a corner of the piece, so
                // its flag is cleared and removeSteinerPoints will keep it.
                const bool chordsKept = keepAbove == p.hasAbove && keepBelow == p.hasBelow;
                piece.vertices.push_back({p.x, p.y, added + 1, chordsKept && p.steiner, keepAbove ? p.above : 0,
                                          keepBelow ? p.below : 0, keepAbove, keepBelow});
            }
            if (piece.vertices.size() > first)
                piece.vertices.back().next = first;
        }
        // Chord ends still hold indices of the source region. They are translated only after all
        // loops of the piece are copied, since a chord may lead to a loop copied later.
        for (auto& p : piece.vertices) {
            if (p.hasAbove)
                p.above = renumbered[p.above];
            if (p.hasBelow)
                p.below = renumbered[p.below];
        }
        if (piece.hasXExtremes)
            splitAtBaseLine(piece, vertices[leftVertex].y);
    }
}

} // namespace util
