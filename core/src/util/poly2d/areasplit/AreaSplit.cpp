/*
 * Cuts multipolygons into consecutive pieces of given area with a sweep line that moves along the
 * split direction. AreaSplit checks the requests and hands them to Sweep, whose constructor loads
 * the input into one edge graph in split space. The sweep steps from vertex to vertex, adds up the
 * area of the slabs in between and, once a request is filled, splits the crossed edges and joins
 * them along the cut line. Bit marks on the half-edges then tell what lies before the cut and what
 * was already output, and extractPiece turns the chosen half-edges into multipolygons.
 */
#include "util/poly2d/areasplit/AreaSplit.h"

#include "util/poly2d/areasplit/PieceOutput.h"
#include "util/poly2d/graph/EdgeGraph.h"
#include "util/poly2d/graph/InputSpaceVertices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace util::poly2d {

namespace {

using Point = Vector2<double>;
constexpr std::uint32_t NONE = EdgeGraph::NONE;
constexpr std::int32_t BELOW_KEY = 10004;
constexpr std::int32_t DONE_KEY = 10005;
// The stores are reserved for this many cuts at most and grow beyond: the cut count comes from
// rule input and may be huge.
constexpr std::uint64_t RESERVED_CUTS = 64;

// One active edge of the sweep: a right-going half-edge and its point on the sweep line.
struct SweepEdge {
    // The face above the edge lies to the left of this half-edge, the face below it to the left of
    // the twin, halfEdge ^ 1.
    std::uint32_t halfEdge;
    Point point;
};

double cross(const Point& a, const Point& b) {
    return a.x * b.y - a.y * b.x;
}

void fail(std::wstring* message, const std::wstring& text) {
    if (message != nullptr)
        *message = text;
}

// The cut parameter t in [0, W] where the swept area L0 t + (L1 - L0) t^2 / (2W) reaches `wanted`.
double cutParameter(double width, double l0, double l1, double wanted) {
    // Multiplying the area equation by W gives h t^2 + i t + k = 0. For W = 2, L0 = 1, L1 = 3 and
    // wanted = 1.5: h = 1, i = 2, k = -3, j = 16, q = -3, so the roots are -3 and 1, and t = 1.
    const double h = 0.5 * (l1 - l0);
    const double i = width * l0;
    const double k = -wanted * width;
    double t;
    if (h == 0) {
        // Linear: the root the general formula reaches through -infinity.
        t = wanted / l0;
    } else {
        const double j = i * i - 4 * h * k;
        if (j <= 0) {
            t = -i / (2 * h);
        } else {
            // Both terms of the sum have the same sign, which avoids losing digits by subtracting
            // nearly equal numbers. The second root then follows from the product of the roots, k
            // / h.
            const double q = i < 0 ? -0.5 * (i - std::sqrt(j)) : -0.5 * (i + std::sqrt(j));
            const double t1 = q / h, t2 = k / q;
            // A root inside [0, W] wins. If both lie outside, t becomes the end of the range that
            // is nearer to a root.
            if (t1 < 0) {
                if (t2 < 0)
                    t = 0;
                else if (t2 <= width)
                    t = t2;
                else
                    t = -t1 <= t2 - width ? 0 : width;
            } else if (t1 <= width) {
                t = t1;
            } else if (t2 > width) {
                t = width;
            } else if (t2 >= 0) {
                t = t2;
            } else {
                t = t1 - width >= -t2 ? 0 : width;
            }
        }
    }
    // Zero length on both lines ends up here as wanted / 0; with W the caller cuts at the next
    // vertex instead.
    return std::isfinite(t) ? t : width;
}

// Holds the graph and the state of the sweep line. run is meant for one call, since it uses up the
// queue and the marks. The active edges are kept from bottom to top, with their points on the line
// x = w.
class Sweep {
public:
    Sweep(const MultiPolygonList& input, const Vector2<double>& direction, std::uint64_t cutCount);

    bool run(const std::vector<CutRequest>& cuts, double total, std::vector<OwnedMultiPolygonList>& pieces,
             std::vector<std::uint32_t>& indices, std::wstring* message);
    double area() const { return graph.computeArea(); }

private:
    const Point& pos(std::uint32_t v) const { return graph.position(v); }
    double yAt(std::uint32_t h, double x) const;
    bool advance();
    double slabArea(double d, double& l0, double& l1);
    bool cut(double m, std::vector<OwnedMultiPolygonList>& pieces, std::vector<std::uint32_t>& indices,
             std::wstring* message);
    void splitEdgeAtCut(std::uint32_t f, double s, const Point& point);
    void connectCut(std::uint32_t b, std::uint32_t top);
    void markLeaving(std::uint32_t v);
    bool finalPiece(std::vector<OwnedMultiPolygonList>& pieces, std::vector<std::uint32_t>& indices,
                    std::wstring* message);
    MultiPolygonList* extract(bool withBelow, std::vector<std::uint32_t>& indices);

    // Working marks of the half-edges, registered in the graph's store (not owned).
    PropertyDataBitVector below;
    // Half-edges of the pieces output so far; extract leaves them out.
    PropertyDataBitVector done;
    EdgeGraph graph;
    InputSpaceVertices table;
    std::vector<std::uint32_t> queue;
    std::size_t cursor = 0;
    std::size_t groupStart = 0;
    double w = 0;
    std::vector<SweepEdge> active;
    // Where the active edges meet the next event line: filled by slabArea and taken over by run
    // before it advances.
    std::vector<Point> snapshot;
    // After a cut, vertices from this number on are the ones it made; the next cut marks their
    // edges as lying before it.
    std::uint32_t previousCount = 0;
    // Queue vertices on the cut line from bottom to top; empty when the cut falls between two
    // events.
    std::vector<std::uint32_t> onLine;
    std::size_t onLinePosition = 0;
};

Sweep::Sweep(const MultiPolygonList& input, const Vector2<double>& direction, std::uint64_t cutCount) {
    Point origin{DBL_MAX, DBL_MAX};
    TransformToSplitSpace0 plain(direction);
    std::uint64_t vertexCount = 0, ringCount = 0;
    for (const MultiPolygon* m : input) {
        plain.setPolygon(*m);
        for (std::uint32_t v = 0; v < m->store.vertexCount(); ++v) {
            const Point p = plain.transform(v);
            origin.x = std::min(origin.x, p.x);
            origin.y = std::min(origin.y, p.y);
        }
        table.vertices.addMissingProperties(m->store, {}, false);
        vertexCount += m->store.vertexCount();
        ringCount += m->rings.size();
    }
    // Room for two crossings per ring and cut: one ring of 4 vertices with 3 cuts reserves 4 + 2 *
    // 1 * 3 = 10 points.
    const std::uint64_t points = vertexCount + 2 * ringCount * std::min(cutCount, RESERVED_CUTS);
    graph.reserve(points, points, 2 * points);
    TransformToSplitSpace shifted(direction, origin);
    for (std::uint32_t j = 0; j < input.size(); ++j)
        graph.addMultiPolygon(*input[j], j, shifted, table);
}

// The edge must not be vertical, which holds for active edges because advance takes only angles
// strictly between 0 and pi. The clamp keeps rounding from pushing y past the edge's ends.
double Sweep::yAt(std::uint32_t h, double x) const {
    const Point& o = pos(graph.origin(h));
    const Point& t = pos(graph.edge(h).target);
    const double s = (x - o.x) / (t.x - o.x);
    double y = (1 - s) * o.y + s * t.y;
    if (s >= 0 && s <= 1)
        y = std::clamp(y, std::min(o.y, t.y), std::max(o.y, t.y));
    return y;
}

// Moves the line to the next x in the queue and handles the whole group of vertices there. Edges
// ending at the line leave first, then each vertex inserts its right-going edges, and last the
// points of the passing edges move along. False means the queue was used up.
bool Sweep::advance() {
    if (cursor >= queue.size())
        return false;
    const double x = pos(queue[cursor]).x;
    w = x;
    groupStart = cursor;
    for (std::size_t j = active.size(); j-- > 0;)
        if (pos(graph.edge(active[j].halfEdge).target).x <= w)
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(j));
    const double pi = std::atan2(0.0, -1.0);
    std::size_t i = 0;
    std::vector<std::uint32_t> collected;
    while (cursor < queue.size() && pos(queue[cursor]).x == x) {
        const std::uint32_t p = queue[cursor++];
        const Point& at = pos(p);
        // Skips the edges below the vertex. A group comes by rising y, so i goes on from the
        // previous vertex. For the vertex (0, 0), an edge from (-1, 1) to (1, 1) gives 1 * 1 - 1 *
        // -1 = 2 > 0: it lies above and stops the search.
        while (i < active.size()) {
            const std::uint32_t h = active[i].halfEdge;
            const Point& o = pos(graph.origin(h));
            const Point& t = pos(graph.edge(h).target);
            if (cross(Point(t.x - at.x, t.y - at.y), Point(o.x - at.x, o.y - at.y)) > 0)
                break;
            ++i;
        }
        collected.clear();
        std::uint32_t h = graph.firstHalfEdge(p);
        if (h != NONE) {
            const std::uint32_t first = h;
            if (graph.edge(h).angle == 0)
                h = graph.edge(h).next;
            for (std::size_t steps = 0; steps < graph.halfEdgeCount(); ++steps) {
                const double a = graph.edge(h).angle;
                if (!(a > 0 && a < pi))
                    break;
                collected.push_back(h);
                h = graph.edge(h).next;
                if (h == first)
                    break;
            }
        }
        // The edges were collected from the top one down, so inserting them in reverse keeps
        // active ordered from bottom to top.
        for (std::size_t k = collected.size(); k-- > 0;)
            active.insert(active.begin() + static_cast<std::ptrdiff_t>(i++), SweepEdge{collected[k], at});
    }
    for (SweepEdge& e : active)
        if (e.point.x != w)
            e.point = Point(w, yAt(e.halfEdge, w));
    return true;
}

// Interior area between the line at w and the next event at d, with the summed interior lengths on
// the two lines in l0 and l1. No queue vertex lies between the lines, so the length changes
// linearly, which cutParameter relies on.
double Sweep::slabArea(double d, double& l0, double& l1) {
    l0 = l1 = 0;
    snapshot.resize(active.size());
    for (std::size_t j = 0; j < active.size(); ++j) {
        const std::uint32_t target = graph.edge(active[j].halfEdge).target;
        snapshot[j] = pos(target).x <= d ? pos(target) : Point(d, yAt(active[j].halfEdge, d));
    }
    const auto shoelace = [](std::initializer_list<Point> corners) {
        double sum = 0;
        const Point* previous = corners.end() - 1;
        for (const Point& c : corners) {
            sum += cross(*previous, c);
            previous = &c;
        }
        return 0.5 * sum;
    };
    double area = 0;
    for (std::size_t j = 0; j + 1 < active.size(); ++j) {
        const std::uint32_t lowerEdge = active[j].halfEdge, upperEdge = active[j + 1].halfEdge;
        if (!graph.isInterior(lowerEdge))
            continue;
        const Point& pj = active[j].point;
        const Point& pk = active[j + 1].point;
        l0 += pk.y - pj.y;
        const std::uint32_t tj = graph.edge(lowerEdge).target;
        Point lower;
        if (pos(tj).x <= d) {
            lower = pos(tj);
            if (graph.edge(upperEdge).target == tj) {
                area += std::abs(shoelace({pj, lower, pk}));
                continue;
            }
        } else {
            lower = Point(d, yAt(lowerEdge, d));
        }
        const Point upper(d, yAt(upperEdge, d));
        if (pj.x == pos(tj).x && graph.origin(lowerEdge) == graph.origin(upperEdge))
            area += shoelace({pos(tj), lower, upper});
        else
            area += shoelace({pj, lower, upper, pk});
        l1 += upper.y - lower.y;
    }
    return area;
}

// Splits f at the fraction s from its origin. Afterwards f is the part right of the cut and starts
// at the new vertex, so its active entry stays usable and cut can take its origin as the point on
// the line.
void Sweep::splitEdgeAtCut(std::uint32_t f, double s, const Point& point) {
    const std::uint32_t n = graph.addPoint(point).first;
    std::uint32_t up = NONE, down = NONE;
    // The faces on the two sides can have different input vertices, so each interior side
    // interpolates its own. Both run from f's origin to its target, and both are looked up before
    // the split changes the links.
    if (graph.isInterior(f)) {
        const std::uint32_t after = graph.edge(f ^ 1u).next;
        up = graph.addInputPoint(table.addInterpolated(graph.inputSpaceVertexOf(graph.edge(f).inputPoint),
                                                       graph.inputSpaceVertexOf(graph.edge(after).inputPoint), s));
    }
    if (graph.isInterior(f ^ 1u)) {
        const std::uint32_t after = graph.edge(f).next;
        down = graph.addInputPoint(table.addInterpolated(graph.inputSpaceVertexOf(graph.edge(after).inputPoint),
                                                         graph.inputSpaceVertexOf(graph.edge(f ^ 1u).inputPoint), s));
    }
    const std::uint32_t before = graph.splitEdge(f, n);
    graph.edge(f).inputPoint = up;
    graph.edge(before ^ 1u).inputPoint = down;
}

// Links b to top along the cut line, following existing vertical edges and stopping at vertices in
// between. Only the upward half-edges are marked below, because their left side is the part before
// the cut; their twins belong to a later piece.
void Sweep::connectCut(std::uint32_t b, std::uint32_t top) {
    if (b == top)
        return;
    for (std::size_t steps = 0; steps <= graph.pointCount(); ++steps) {
        std::uint32_t h = graph.firstHalfEdge(b);
        std::uint32_t f = h == NONE ? NONE : graph.edge(h).target;
        if (f == top) {
            below.set(h, true);
            return;
        }
        if (f != NONE && pos(f).x == pos(b).x && pos(f).y > pos(b).y) {
            below.set(h, true);
            b = f;
            continue;
        }
        while (onLinePosition < onLine.size() && pos(onLine[onLinePosition]).y <= pos(b).y)
            ++onLinePosition;
        if (onLinePosition < onLine.size() && pos(onLine[onLinePosition]).y < pos(top).y)
            f = onLine[onLinePosition++];
        else
            f = top;
        h = graph.addEdge(b, f);
        // The new edge divides an existing corner at each end, and both halves keep that corner's
        // input vertex.
        graph.edge(h).inputPoint = graph.edge(graph.edge(h).next).inputPoint;
        graph.edge(h ^ 1u).inputPoint = graph.edge(graph.edge(h ^ 1u).next).inputPoint;
        graph.setInterior(h, true);
        graph.setInterior(h ^ 1u, true);
        below.set(h, true);
        if (f == top)
            return;
        b = f;
    }
}

// Marks the edges at v in both directions. This also hits edges of earlier pieces, which extract
// removes again through done.
void Sweep::markLeaving(std::uint32_t v) {
    const std::uint32_t first = graph.firstHalfEdge(v);
    if (first == NONE)
        return;
    std::uint32_t h = first;
    do {
        below.set(h, true);
        below.set(h ^ 1u, true);
        h = graph.edge(h).next;
    } while (h != first);
}

// Selects the interior half-edges, limited to the marked ones if asked, minus those already
// output. It works on a copy because extractPiece clears the bits it traces.
MultiPolygonList* Sweep::extract(bool withBelow, std::vector<std::uint32_t>& indices) {
    std::unique_ptr<PropertyData> copy = graph.interiorBits().clone();
    auto& selection = static_cast<PropertyDataBitVector&>(*copy);
    const std::uint64_t words = (selection.size() + 63) / 64;
    for (std::uint64_t i = 0; withBelow && i < words; ++i)
        selection.data()[i] &= below.data()[i];
    selection.subtractBits(done);
    return extractPiece(graph, table, selection, &indices);
}

bool Sweep::finalPiece(std::vector<OwnedMultiPolygonList>& pieces, std::vector<std::uint32_t>& indices,
                       std::wstring* message) {
    MultiPolygonList* piece = extract(false, indices);
    if (piece == nullptr) {
        fail(message, L"AreaSplit : Outputting the final parts failed.");
        return false;
    }
    pieces.emplace_back(piece);
    return true;
}

// Closes the piece before x = m; for a cut on an event line, run must have advanced to that line
// first. Edges are split and joined before the marks are set, and the marks enter done only after
// the piece was extracted, or it would come out empty.
bool Sweep::cut(double m, std::vector<OwnedMultiPolygonList>& pieces, std::vector<std::uint32_t>& indices,
                std::wstring* message) {
    const std::uint32_t countAtStart = graph.pointCount();
    below.setDefaultRange(0, below.size());
    onLine.clear();
    if (m == w)
        onLine.assign(queue.begin() + static_cast<std::ptrdiff_t>(groupStart),
                      queue.begin() + static_cast<std::ptrdiff_t>(cursor));
    onLinePosition = 0;
    for (std::size_t j = 0; j < active.size(); ++j) {
        const std::uint32_t f = active[j].halfEdge;
        const Point o = pos(graph.origin(f));
        const Point t = pos(graph.edge(f).target);
        if (m > o.x) {
            const double s = (m - o.x) / (t.x - o.x);
            double y = (1 - s) * o.y + s * t.y;
            if (s >= 0 && s <= 1)
                y = std::clamp(y, std::min(o.y, t.y), std::max(o.y, t.y));
            splitEdgeAtCut(f, s, Point(m, y));
            active[j].point = Point(m, y);
        }
        if (j > 0 && graph.isInterior(f ^ 1u))
            connectCut(graph.origin(active[j - 1].halfEdge), graph.origin(f));
    }
    // Vertices on the cut line are left out, because their right-going edges belong to the next
    // piece.
    const std::size_t processed = onLine.empty() ? cursor : groupStart;
    for (std::size_t q = 0; q < processed; ++q)
        markLeaving(queue[q]);
    for (std::uint32_t v = previousCount; v < countAtStart; ++v)
        markLeaving(v);
    previousCount = countAtStart;
    // Catches vertical edges that connectCut did not visit, such as a side of the outline lying
    // exactly on the cut.
    for (std::size_t k = 0; k + 1 < onLine.size(); ++k) {
        const std::uint32_t h = graph.firstHalfEdge(onLine[k]);
        if (h != NONE && graph.edge(h).target == onLine[k + 1])
            below.set(h, true);
    }
    table.materializePending();
    MultiPolygonList* piece = extract(true, indices);
    if (piece == nullptr) {
        char number[64];
        std::snprintf(number, sizeof number, "%f", m);
        fail(message, L"AreaSplit : Outputting the parts below the cut at " +
                          std::wstring(number, number + std::strlen(number)) + L" failed.");
        return false;
    }
    pieces.emplace_back(piece);
    const std::uint64_t words = (done.size() + 63) / 64;
    for (std::uint64_t i = 0; i < words; ++i)
        done.data()[i] |= below.data()[i];
    return true;
}

// For a rectangle 10 long and 4 high and requests for 10 and for half the total, the first cut
// falls at 10 / 4 = 2.5 and the second at 2.5 + 20 / 4 = 7.5. A third request for 10 reaches 40 >=
// 40 and takes the rest.
bool Sweep::run(const std::vector<CutRequest>& cuts, double total, std::vector<OwnedMultiPolygonList>& pieces,
                std::vector<std::uint32_t>& indices, std::wstring* message) {
    queue.resize(graph.pointCount());
    for (std::uint32_t v = 0; v < queue.size(); ++v)
        queue[v] = v;
    std::sort(queue.begin(), queue.end(), [&](std::uint32_t a, std::uint32_t b) {
        return pos(a).x < pos(b).x || (pos(a).x == pos(b).x && pos(a).y < pos(b).y);
    });
    graph.halfEdges.addProperty(&below, BELOW_KEY, "", false);
    graph.halfEdges.addProperty(&done, DONE_KEY, "", false);
    previousCount = graph.pointCount();
    double reached = 0;
    for (const CutRequest& request : cuts) {
        const double wanted = request.relative ? request.area * total : request.area;
        const double end = reached + wanted;
        // This request takes everything left, and the ones after it get no piece.
        if (end >= total)
            return finalPiece(pieces, indices, message);
        double swept = 0;
        double m = 0;
        while (true) {
            while (active.empty() && advance()) {
            }
            if (active.empty() || cursor >= queue.size())
                return finalPiece(pieces, indices, message);
            const double d = pos(queue[cursor]).x;
            double l0 = 0, l1 = 0;
            const double s = slabArea(d, l0, l1);
            bool cutAtEvent = false;
            if (swept + s >= wanted) {
                if (s > wanted - swept) {
                    m = w + cutParameter(d - w, l0, l1, wanted - swept);
                    if (m < d) {
                        if (!cut(m, pieces, indices, message))
                            return false;
                        break;
                    }
                }
                // The cut falls on the next event line, so the sweep has to advance first: the
                // vertices there must be known to cut as lying on the line.
                cutAtEvent = true;
                m = d;
            }
            for (std::size_t j = 0; j < active.size(); ++j)
                active[j].point = snapshot[j];
            const bool advanced = advance();
            if (cutAtEvent) {
                if (!cut(m, pieces, indices, message))
                    return false;
                break;
            }
            swept += s;
            if (!advanced)
                return finalPiece(pieces, indices, message);
        }
        // The next slab starts at the cut instead of the last event; cut has already moved the
        // active points there.
        w = m;
        reached = end;
    }
    return true;
}

} // namespace

// For d = (0, 1) the point (3, 5) becomes (5, -3). Areas keep their size only if d has length 1,
// which matters for absolute requests.
Vector2<double> TransformToSplitSpace0::transform(std::uint32_t vertex) const {
    const Point& p = (*polygon->position)[vertex];
    return {p.x * d.x + p.y * d.y, p.x * -d.y + p.y * d.x};
}

Vector2<double> TransformToSplitSpace::transform(std::uint32_t vertex) const {
    const Point p = TransformToSplitSpace0::transform(vertex);
    return {p.x - o.x, p.y - o.y};
}

bool AreaSplit(const MultiPolygonList& input, const Vector2<double>& direction, const std::vector<CutRequest>& cuts,
               std::vector<OwnedMultiPolygonList>& pieces, std::vector<std::uint32_t>& indices, std::wstring* message) {
    if (input.empty()) {
        fail(message, L"AreaSplit : Input multipolygon is empty.");
        return false;
    }
    const auto wholeInput = [&] {
        pieces.emplace_back(copyMultiPolygons(input));
        for (std::uint32_t i = 0; i < input.size(); ++i)
            indices.push_back(i);
        return true;
    };
    if (cuts.empty())
        return wholeInput();
    // The negated test also rejects NaN.
    for (const CutRequest& c : cuts)
        if (!(c.area > 0)) {
            fail(message, L"AreaSplit : The cut's area must be positive.");
            return false;
        }
    Sweep sweep(input, direction, cuts.size());
    const double total = sweep.area();
    if (!std::isfinite(total)) {
        fail(message, L"AreaSplit : Computing the input's area failed.");
        return false;
    }
    const double first = cuts.front().relative ? cuts.front().area * total : cuts.front().area;
    if (first >= total)
        return wholeInput();
    return sweep.run(cuts, total, pieces, indices, message);
}

} // namespace util::poly2d
