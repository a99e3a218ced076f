/*
 * Turns a selection of half-edges into multipolygons with outer rings and holes. extractPiece
 * traces the half-edges into rings and passes them to assembleMultiPolygons, which finds their
 * orientation, cuts holes that pinch themselves, nests the rings, joins those that touch and
 * writes them in input order. RingRelations answers the questions about containment and touching
 * from the graph and the vertex positions. One list owns the rings, but they point at each other
 * through parent and insideLink, so these links must be redirected before a ring is removed.
 */
#include "util/poly2d/areasplit/PieceOutput.h"

#include "util/poly2d/graph/EdgeGraph.h"
#include "util/poly2d/graph/InputSpaceVertices.h"
#include "util/poly2d/rings/IndexedRing.h"

#include <algorithm>
#include <tuple>

namespace util::poly2d {

namespace {

constexpr std::uint32_t NONE = EdgeGraph::NONE;
using Point = Vector2<double>;

// One subtraction is enough only while k < 2n, which holds for the sums passed in here.
std::uint32_t wrap(std::uint32_t k, std::uint32_t n) {
    return k >= n ? k - n : k;
}

// The corner with the smallest x, then y, is convex, so the turn there gives the direction of the
// whole ring. For the square (0, 0), (1, 0), (1, 1), (0, 1) it is (0, 0) with c = 1 * 1 - 0 * 0 =
// 1, counter-clockwise. 0 stands for fewer than three corners or no turn.
int orientationOf(const FaceRing& r, const std::vector<Point>& positions) {
    const std::uint32_t n = r.size();
    if (n < 3)
        return 0;
    std::uint32_t best = 0;
    for (std::uint32_t k = 1; k < n; ++k) {
        const Point& p = positions[r.inputVertex(k)];
        const Point& b = positions[r.inputVertex(best)];
        if (p.x < b.x || (p.x == b.x && p.y < b.y))
            best = k;
    }
    const Point& p = positions[r.inputVertex(best)];
    const Point& pp = positions[r.inputVertex(best == 0 ? n - 1 : best - 1)];
    const Point& pn = positions[r.inputVertex(wrap(best + 1, n))];
    const double c = (pn.x - p.x) * (pp.y - p.y) - (pn.y - p.y) * (pp.x - p.x);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

IndexedRing indexed(const FaceRing& r, const std::vector<Point>& positions) {
    return {r.corners(), r.size(), positions};
}

// Equal sides count as contained, so rings that touch at their extremes still reach the exact
// tests.
bool boundsContain(const FaceRing& outer, const FaceRing& inner) {
    return outer.minX <= inner.minX && outer.minY <= inner.minY && outer.maxX >= inner.maxX && outer.maxY >= inner.maxY;
}

// Whether `to` is reached from `from` by following links, and after how many steps.
template <typename Next> std::uint32_t stepsTo(const FaceRing* from, const FaceRing* to, Next next, std::size_t bound) {
    // 0 means not reached; the bound ends the walk if the links form a cycle.
    std::uint32_t steps = 0;
    for (const FaceRing* r = next(from); r != nullptr && steps <= bound; r = next(r)) {
        ++steps;
        if (r == to)
            return steps;
    }
    return 0;
}

std::size_t indexOf(const FaceRingList& rings, const FaceRing* r) {
    for (std::size_t i = 0; i < rings.size(); ++i)
        if (rings[i].get() == r)
            return i;
    return rings.size();
}

// Cuts every clockwise ring at each vertex it passes twice; the stretches become rings of their
// own, placed behind the ring (and the stretches cut from it before).
void cutPinchedRings(FaceRingList& rings, std::size_t index) {
    std::size_t insertAt = index + 1;
    std::vector<std::size_t> pending{index};
    while (!pending.empty()) {
        FaceRing& r = *rings[pending.back()];
        bool cut = false;
        for (std::size_t i = 0; i < r.shared.size() && !cut; ++i)
            for (std::size_t j = i + 1; j < r.shared.size() && !cut; ++j) {
                if (r.shared[i] != r.shared[j])
                    continue;
                // Corners A B C D B E, with B at 1 and 4, give the stretch B C D and leave A B E.
                // The copy has to come before the erase, which renumbers the corners.
                const std::uint32_t first = r.sharedCorner[i], second = r.sharedCorner[j];
                auto stretch = std::make_unique<FaceRing>();
                stretch->appendRange(r, first, second);
                stretch->orientation = -1;
                stretch->parent = r.parent;
                r.eraseRange(first, second);
                rings.insert(rings.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(stretch));
                pending.push_back(insertAt);
                ++insertAt;
                cut = true;
            }
        if (!cut)
            pending.pop_back();
        else
            for (std::size_t& p : pending)
                if (p >= insertAt)
                    ++p;
    }
}

// Must run before removeRing, which destroys the ring and would leave these pointers dangling.
void renameLinks(FaceRingList& rings, const FaceRing* gone, FaceRing* replacement) {
    for (auto& r : rings) {
        if (r->parent == gone)
            r->parent = replacement;
        if (r->insideLink == gone)
            r->insideLink = replacement;
    }
}

void removeRing(FaceRingList& rings, const FaceRing* r) {
    const std::size_t i = indexOf(rings, r);
    if (i < rings.size())
        rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(i));
}

// Lexicographic on (polygon, ring, vertex).
bool idLess(const MultiPolygonVertexIdentifier& a, const MultiPolygonVertexIdentifier& b) {
    return std::tie(a.polygon, a.ring, a.vertex) < std::tie(b.polygon, b.ring, b.vertex);
}

} // namespace

RingRelations::RingRelations(const EdgeGraph& g, const std::vector<Point>& p) : graph(g), positions(p) {}

// Sorts the shared list once and keeps it for the next call, since the nesting loop tests one r
// against many p. The cache goes by the ring's address, so r.shared must not change while it is in
// use.
bool RingRelations::isSharedVertexOf(FaceRing& r, std::uint32_t vertex) {
    if (cached != &r) {
        cached = &r;
        cachedShared = r.shared;
        std::sort(cachedShared.begin(), cachedShared.end());
    }
    return std::binary_search(cachedShared.begin(), cachedShared.end(), vertex);
}

// Whether p lies in r. The test point should not be a vertex of r, where a point-in-ring test has
// no clear answer. An unshared corner qualifies, because a vertex common to two rings has more
// than two half-edges; next comes a corner whose vertex r does not pass, and last a computed
// interior point of p.
bool RingRelations::ringContains(FaceRing& r, FaceRing& p) {
    if (r.boundsEmpty())
        r.computeBounds(positions);
    if (p.boundsEmpty())
        p.computeBounds(positions);
    if (!boundsContain(r, p))
        return false;
    Point test;
    bool found = false;
    for (std::uint32_t k = 0; k < p.size() && !found; ++k)
        if (!p.isShared(k)) {
            test = positions[p.inputVertex(k)];
            found = true;
        }
    for (std::uint32_t k = 0; k < p.size() && !found; ++k)
        if (!isSharedVertexOf(r, p.vertex(k))) {
            test = positions[p.inputVertex(k)];
            found = true;
        }
    if (!found && !ringInteriorPoint(indexed(p, positions), p.orientation, test.x, test.y))
        return false;
    return pointInIndexedRing(test, indexed(r, positions));
}

bool RingRelations::sharesVertex(const FaceRing& a, const FaceRing& b) const {
    for (std::uint32_t v : a.shared)
        if (std::find(b.shared.begin(), b.shared.end(), v) != b.shared.end())
            return true;
    return false;
}

// Whether r lies inside c. Answers already recorded in the insideLink and parent chains come
// first, geometry last. The geometric part expects rings that do not cross and that both contain
// some third ring, as in the nesting loop, so that one of them must lie in the other.
bool RingRelations::ringLiesInside(FaceRing& c, FaceRing& r) {
    const std::size_t bound = 1u << 20;
    const auto link = [](const FaceRing* x) -> const FaceRing* { return x->insideLink; };
    const auto parentOf = [](const FaceRing* x) -> const FaceRing* { return x->parent; };
    if (stepsTo(&r, &c, link, bound) != 0)
        return true;
    if (stepsTo(&c, &r, link, bound) != 0)
        return false;
    // Parents alternate in orientation, so an even number of steps leads to a ring of the same
    // orientation.
    const std::uint32_t up = stepsTo(&r, &c, parentOf, bound);
    if (up >= 2 && up % 2 == 0)
        return true;
    const std::uint32_t down = stepsTo(&c, &r, parentOf, bound);
    if (down >= 2 && down % 2 == 0)
        return false;
    if (c.boundsEmpty())
        c.computeBounds(positions);
    if (r.boundsEmpty())
        r.computeBounds(positions);
    if (!boundsContain(c, r))
        return false;
    if (!c.shared.empty() && !r.shared.empty() && sharesVertex(c, r))
        return false;
    // The point is tested against the ring with fewer corners. If that is r, the question is
    // turned round: c not lying in r then means that r lies in c.
    if (r.size() < c.size()) {
        if (c.size() != 0 && pointInIndexedRing(positions[c.inputVertex(0)], indexed(r, positions)))
            return false;
    } else if (r.size() != 0 && !pointInIndexedRing(positions[r.inputVertex(0)], indexed(c, positions))) {
        return false;
    }
    // Keeps the link on the tightest container known: c replaces the old one only if it lies
    // inside it.
    if (r.insideLink == nullptr || (r.insideLink != &c && ringLiesInside(*r.insideLink, c)))
        r.insideLink = &c;
    return true;
}

// Finds corners where a and b meet at one graph vertex and can be joined. On the way round v from
// a's incoming edge E to its outgoing edge F, b's outgoing edge must come before its incoming one:
// the joined ring enters on E, runs round b and leaves on F, and would cross itself in the other
// order. counterClockwise searches the side to the right of a, otherwise the side to its left.
std::vector<TouchPoint> RingRelations::findTouchPoints(const FaceRing& a, const FaceRing& b, bool counterClockwise,
                                                       bool firstOnly) const {
    std::vector<TouchPoint> out;
    const auto inputOf = [&](std::uint32_t h) { return graph.inputSpaceVertexOf(graph.edge(h).inputPoint); };
    for (std::uint32_t qa = 0; qa < a.shared.size(); ++qa) {
        const std::uint32_t v = a.shared[qa];
        for (std::uint32_t qb = 0; qb < b.shared.size(); ++qb) {
            if (b.shared[qb] != v)
                continue;
            const std::uint32_t ca = a.sharedCorner[qa], cb = b.sharedCorner[qb];
            const std::uint32_t aCorner = a.inputVertex(ca), aPrevious = a.inputVertex(ca == 0 ? a.size() - 1 : ca - 1);
            const std::uint32_t bCorner = b.inputVertex(cb), bPrevious = b.inputVertex(cb == 0 ? b.size() - 1 : cb - 1);
            // A's outgoing half-edge F, then its incoming one reversed, E, counter-clockwise around v.
            const std::uint32_t start = graph.firstHalfEdge(v);
            std::uint32_t f = NONE;
            std::uint32_t h = start;
            do {
                if (inputOf(h) == aCorner) {
                    f = h;
                    break;
                }
                h = graph.edge(h).prev;
            } while (h != start);
            if (f == NONE)
                continue;
            std::uint32_t e = NONE;
            h = graph.edge(f).prev;
            while (h != f) {
                if (inputOf(h ^ 1u) == aPrevious) {
                    e = h;
                    break;
                }
                h = graph.edge(h).prev;
            }
            if (e == NONE)
                continue;
            bool outgoingSeen = false;
            bool touch = false;
            for (h = e; h != f;) {
                if (!outgoingSeen && inputOf(h) == bCorner)
                    outgoingSeen = true;
                else if (outgoingSeen && inputOf(h ^ 1u) == bPrevious) {
                    touch = true;
                    break;
                }
                h = counterClockwise ? graph.edge(h).prev : graph.edge(h).next;
            }
            if (touch) {
                out.push_back({ca, qa, cb, qb});
                if (firstOnly)
                    return out;
            }
        }
    }
    return out;
}

// The caller owns the result. Null means that a trace broke: no selected half-edge to go on with,
// a missing input vertex or more steps than there are half-edges. Tracing clears each bit it
// passes, so a half-edge enters one ring at most and the selection is used up.
MultiPolygonList* extractPiece(const EdgeGraph& graph, const InputSpaceVertices& inputSpace,
                               PropertyDataBitVector& selection, std::vector<std::uint32_t>* indices) {
    FaceRingList rings;
    const std::uint32_t count = graph.halfEdgeCount();
    for (std::uint32_t b = 0; b < count; ++b) {
        if (!selection.get(b))
            continue;
        auto ring = std::make_unique<FaceRing>();
        const std::uint32_t start = graph.origin(b);
        std::uint32_t h = b;
        for (std::uint32_t steps = 0;; ++steps) {
            if (steps > count)
                return nullptr;
            selection.set(h, false);
            const std::uint32_t ip = graph.edge(h).inputPoint;
            if (ip == NONE)
                return nullptr;
            const std::uint32_t iv = graph.inputSpaceVertexOf(ip);
            if (iv == NONE)
                return nullptr;
            // With two half-edges at the vertex, next and prev are the same one; if they differ,
            // there are more.
            ring->appendCorner(iv, graph.origin(h), graph.edge(h).next != graph.edge(h).prev);
            const std::uint32_t target = graph.edge(h).target;
            if (target == start)
                break;
            const std::uint32_t twin = h ^ 1u;
            // Turns clockwise from the reversed edge to the first half-edge still selected, which
            // follows the boundary of the face on the left. The ring closes at the first return to
            // its start vertex.
            std::uint32_t next = graph.edge(twin).next;
            while (next != twin && !selection.get(next))
                next = graph.edge(next).next;
            if (next == twin)
                return nullptr;
            h = next;
        }
        rings.push_back(std::move(ring));
    }
    return assembleMultiPolygons(rings, graph, inputSpace, indices);
}

// The steps depend on their order: orientation decides which rings are cut and which may nest, and
// joining needs the parents found by nesting. The list serves as working storage, in which rings
// are changed, added and removed.
MultiPolygonList* assembleMultiPolygons(FaceRingList& rings, const EdgeGraph& graph,
                                        const InputSpaceVertices& inputSpace, std::vector<std::uint32_t>* indices) {
    const auto* positionProperty = inputSpace.vertices.findProperty<Point>(MultiPolygon::POSITION_KEY);
    if (positionProperty == nullptr)
        return nullptr;
    const std::vector<Point>& positions = positionProperty->values();
    RingRelations relations(graph, positions);

    for (auto& r : rings)
        r->orientation = orientationOf(*r, positions);

    for (std::size_t i = 0; i < rings.size(); ++i)
        if (rings[i]->orientation == -1)
            cutPinchedRings(rings, i);

    // Nesting: the tightest container of opposite orientation.
    for (std::size_t ri = 0; ri < rings.size(); ++ri) {
        FaceRing& r = *rings[ri];
        for (std::size_t pi = 0; pi < rings.size(); ++pi) {
            FaceRing& p = *rings[pi];
            // A counter-clockwise ring without shared vertices has nothing to be joined to and
            // becomes a polygon of its own, so it needs no parent.
            if (pi == ri || p.orientation == r.orientation || (p.orientation == 1 && p.shared.empty()))
                continue;
            // An odd number of parent steps from r to p means that r already lies inside p, so p
            // cannot lie in r.
            if (ri >= pi) {
                const std::uint32_t steps = stepsTo(
                    &r, &p, [](const FaceRing* x) -> const FaceRing* { return x->parent; }, rings.size());
                if (steps % 2 == 1)
                    continue;
            }
            if (!relations.ringContains(r, p))
                continue;
            // r takes over if it lies inside the current parent, so the tightest container wins
            // whatever the order of the rings.
            if (p.parent == nullptr || relations.ringLiesInside(*p.parent, r))
                p.parent = &r;
        }
    }

    // Islands touching the hole they lie in.
    for (bool again = true; again;) {
        bool released = false, changed = false;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            FaceRing* island = rings[i].get();
            if (island->orientation != 1 || island->parent == nullptr || island->shared.empty())
                continue;
            FaceRing* hole = island->parent;
            std::vector<TouchPoint> touches = relations.findTouchPoints(*island, *hole, true, false);
            // An island touching where the hole's parent also passes, or where the hole already
            // passes twice (an earlier island joined there), has no single cyclic order of touches
            // to join along: it stays a polygon of its own, which keeps its area.
            bool tangled = false;
            for (const TouchPoint& t : touches) {
                const std::uint32_t v = island->shared[t.sharedA];
                if (hole->parent != nullptr && std::find(hole->parent->shared.begin(), hole->parent->shared.end(), v) !=
                                                   hole->parent->shared.end())
                    tangled = true;
                if (std::count(hole->shared.begin(), hole->shared.end(), v) > 1)
                    tangled = true;
            }
            if (touches.empty() || tangled) {
                island->parent = nullptr;
                island->insideLink = hole->parent;
                released = changed = true;
                continue;
            }
            if (touches.size() == 1) {
                // The joined ring passes the touch vertex twice: a hole of 6 corners and an island
                // of 4 give one ring of 10.
                hole->splice(*island, touches[0].cornerB, touches[0].cornerA);
            } else {
                // t1 ... tn in the island's order: n - 1 new holes between consecutive touches, the
                // hole keeps the stretch from t1 to tn.
                std::sort(touches.begin(), touches.end(),
                          [](const TouchPoint& x, const TouchPoint& y) { return x.cornerA < y.cornerA; });
                std::size_t insertAt = indexOf(rings, hole) + 1;
                std::vector<std::unique_ptr<FaceRing>> made;
                for (std::size_t k = 0; k + 1 < touches.size(); ++k) {
                    auto piece = std::make_unique<FaceRing>();
                    // The new hole runs along the island from touch k to touch k + 1 and returns
                    // along the old hole; cyclic ranges take care of the wrap past the end. Three
                    // touches give two such pieces, and the old hole keeps the third part.
                    piece->appendRange(*island, touches[k].cornerA, touches[k + 1].cornerA);
                    piece->appendRange(*hole, touches[k + 1].cornerB, touches[k].cornerB);
                    piece->orientation = hole->orientation;
                    piece->parent = hole->parent;
                    made.push_back(std::move(piece));
                }
                // Built apart, because the hole's old corners are a source for its new ones.
                FaceRing rest;
                rest.appendRange(*hole, touches.front().cornerB, touches.back().cornerB);
                rest.appendRange(*island, touches.back().cornerA, touches.front().cornerA);
                hole->clear();
                hole->appendRange(rest, 0, rest.size() == 0 ? 0 : rest.size());
                if (rest.size() == 0)
                    hole->clear();
                // clear and appendRange leave the old bounds in place, so they are emptied here to
                // be computed anew when needed.
                hole->minX = hole->minY = DBL_MAX;
                hole->maxX = hole->maxY = -DBL_MAX;
                for (auto& piece : made) {
                    rings.insert(rings.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(piece));
                    ++insertAt;
                }
            }
            // Rings inside the island now belong to the polygon around the hole.
            renameLinks(rings, island, hole->parent);
            removeRing(rings, island);
            changed = true;
            // Steps back so that ++i does not skip the ring that moved up into the gap. From 0 the
            // index wraps to the largest value, and ++i brings it back to 0.
            --i;
            if (i >= rings.size())
                i = static_cast<std::size_t>(-1);
        }
        again = released && changed;
    }

    // Holes touching their outer ring are joined into it.
    for (bool again = true; again;) {
        bool untouched = false, changed = false;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            FaceRing* hole = rings[i].get();
            if (hole->parent == nullptr || hole->shared.empty())
                continue;
            FaceRing* outer = hole->parent;
            // One touch is enough; further common vertices simply appear more than once in the
            // joined ring.
            const std::vector<TouchPoint> touch = relations.findTouchPoints(*outer, *hole, false, true);
            if (touch.empty()) {
                untouched = true;
                continue;
            }
            outer->splice(*hole, touch[0].cornerA, touch[0].cornerB);
            renameLinks(rings, hole, nullptr);
            removeRing(rings, hole);
            changed = true;
            --i;
        }
        // A hole may touch only another hole that in turn touches the outer ring. Once that one is
        // joined in, a new pass can find the touch.
        again = untouched && changed;
    }

    // Output in input order: each ring starts at its smallest input identifier.
    const auto& ids = inputSpace.inputVertexIds;
    std::vector<std::pair<std::uint32_t, FaceRing*>> ordered;
    for (auto& r : rings) {
        std::uint32_t start = 0;
        bool any = false;
        for (std::uint32_t k = 0; k < r->size(); ++k) {
            const MultiPolygonVertexIdentifier& id = ids[r->inputVertex(k)];
            // Corners without an input polygon are passed over; a ring that has no others starts
            // at corner 0.
            if (id.polygon == NONE)
                continue;
            if (!any || idLess(id, ids[r->inputVertex(start)])) {
                start = k;
                any = true;
            }
        }
        ordered.emplace_back(start, r.get());
    }
    const auto startId = [&](const std::pair<std::uint32_t, FaceRing*>& e) {
        return e.second->size() == 0 ? MultiPolygonVertexIdentifier{NONE, NONE, NONE}
                                     : ids[e.second->inputVertex(e.first)];
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const auto& x, const auto& y) { return idLess(startId(x), startId(y)); });

    OwnedMultiPolygonList out(new MultiPolygonList());
    const auto appendRing = [&](MultiPolygon& m, const FaceRing& r, std::uint32_t start) {
        if (m.store.vertexCount() == 0)
            m.store.addMissingProperties(inputSpace.vertices, {InputSpaceVertices::INPUT_VERTEX_ID_KEY}, true);
        const auto first = static_cast<std::uint32_t>(m.store.vertexCount());
        for (const auto& entry : m.store.entries())
            entry->property->reserve(first + r.size());
        for (std::uint32_t k = 0; k < r.size(); ++k)
            m.store.appendVertex(inputSpace.vertices, r.inputVertex(wrap(start + k, r.size())));
        m.rings.push_back({first, r.size()});
    };
    // Outer rings go first, since the holes below find their polygon through the parent's
    // outputIndex; a hole whose parent has none is left out.
    for (const auto& [start, r] : ordered) {
        if (r->parent != nullptr || r->size() == 0)
            continue;
        std::unique_ptr<MultiPolygon> m(new MultiPolygon());
        appendRing(*m, *r, start);
        r->outputIndex = static_cast<std::uint32_t>(out->size());
        if (indices != nullptr)
            indices->push_back(ids[r->inputVertex(start)].polygon);
        out->push_back(m.release());
    }
    for (const auto& [start, r] : ordered)
        if (r->parent != nullptr && r->size() != 0 && r->parent->outputIndex != NONE)
            appendRing(*(*out)[r->parent->outputIndex], *r, start);
    return out.release();
}

} // namespace util::poly2d
