/*
 * Builds a planar half-edge graph from polygon rings and measures the area its interior loops
 * enclose. Adding a multipolygon copies its corners into the input-space table, merges equal
 * transformed positions into one vertex, and links the two halves of a new edge into the sorted
 * rotations at its ends. Splitting an edge keeps those rotations and the pairing by the lowest
 * index bit intact. The area walk depends on both, because it finds the next edge of a loop by
 * turning through a rotation from the twin.
 */
#include "util/poly2d/graph/EdgeGraph.h"

#include "util/poly2d/graph/InputSpaceVertices.h"
#include "util/poly2d/graph/PolygonPointTransformer.h"
#include "util/poly2d/multipolygon/MultiPolygon.h"

#include <cmath>
#include <limits>

namespace util::poly2d {

namespace {

// Registers the property only when the key is absent. The store takes ownership, so the returned
// pointer is a plain view into it.
template <typename T>
PropertyDataVector<T>* vectorProperty(PropertyStore& store, std::int32_t key, const char* name, const T& fallback) {
    if (store.findEntry(key) == nullptr)
        store.addProperty(std::make_unique<PropertyDataVector<T>>(fallback), key, name);
    return store.findProperty<T>(key);
}

void reserveAll(PropertyStore& store, std::uint64_t n) {
    for (const auto& entry : store.entries())
        if (entry->property != nullptr)
            entry->property->reserve(n);
}

} // namespace

EdgeGraph::EdgeGraph() {
    positions = vectorProperty(points, POSITION_KEY, "position", Vector2<double>(0.0, 0.0));
    pointLinks = vectorProperty(points, POINT_CONNECTIVITY_KEY, "connectivity", PointConnectivity{NONE});
    inputSpaceVertices = vectorProperty(inputPoints, INPUT_SPACE_VERTEX_KEY, "input space vertex", NONE);
    edgeLinks = vectorProperty(halfEdges, HALF_EDGE_CONNECTIVITY_KEY, "connectivity",
                               HalfEdgeConnectivity{std::numeric_limits<double>::quiet_NaN(), NONE, NONE, NONE, NONE});
    if (halfEdges.findEntry(INTERIOR_KEY) == nullptr)
        halfEdges.addProperty(std::make_unique<PropertyDataBitVector>(false), INTERIOR_KEY, "interior");
    interior = halfEdges.findBits(INTERIOR_KEY);
}

// With dx as the first argument, a step to (1, 0) gives pi/2, (0, -1) gives pi and (-1, 0) gives
// -pi/2.
double EdgeGraph::angleOf(const Vector2<double>& from, const Vector2<double>& to) {
    return std::atan2(to.x - from.x, to.y - from.y);
}

void EdgeGraph::reserve(std::uint64_t pointCount, std::uint64_t inputPointCount, std::uint64_t halfEdgeCount) {
    reserveAll(points, pointCount);
    reserveAll(inputPoints, inputPointCount);
    reserveAll(halfEdges, halfEdgeCount);
    index.reserve(static_cast<std::size_t>(pointCount));
}

// The position index must grow together with the point store: a vertex added to the store alone
// would not be found here, and its position would get a second vertex.
std::pair<std::uint32_t, bool> EdgeGraph::addPoint(const Vector2<double>& p) {
    const auto found = index.find(p);
    if (found != index.end())
        return {found->second, false};
    const std::uint32_t v = pointCount();
    points.setVertexCount(v + 1u);
    (*positions)[v] = p;
    index.emplace(p, v);
    return {v, true};
}

std::uint32_t EdgeGraph::addInputPoint(std::uint32_t inputSpaceVertex) {
    const std::uint32_t p = static_cast<std::uint32_t>(inputPoints.vertexCount());
    inputPoints.setVertexCount(p + 1u);
    (*inputSpaceVertices)[p] = inputSpaceVertex;
    return p;
}

// Input points and interior flags are left to the caller.
std::uint32_t EdgeGraph::addEdge(std::uint32_t u, std::uint32_t v) {
    // This is the value angleOf yields for a step straight down, so the twin of such an edge gets
    // exactly 0. Otherwise pi/2 becomes -pi/2, and 0 becomes pi.
    const double pi = std::atan2(0.0, -1.0);
    const double a = angleOf(position(u), position(v));
    const double twin = a <= 0 ? a + pi : a - pi;
    const std::uint32_t h = halfEdgeCount();
    halfEdges.setVertexCount(h + 2u);
    edge(h).angle = a;
    edge(h).target = v;
    edge(h + 1).angle = twin;
    edge(h + 1).target = u;
    linkIntoRotation(u, h, a);
    linkIntoRotation(v, h + 1, twin);
    return h;
}

void EdgeGraph::linkIntoRotation(std::uint32_t vertex, std::uint32_t h, double x) {
    std::uint32_t& first = (*pointLinks)[vertex].firstHalfEdge;
    HalfEdgeConnectivity& e = edge(h);
    if (first == NONE) {
        first = h;
        e.next = e.prev = h;
        return;
    }
    const std::uint32_t f = first;
    // The first half-edge is the earliest in rotation order, so a new earliest one goes in before
    // it and replaces it as the list's start.
    if (comesBefore(x, edge(f).angle)) {
        e.next = f;
        e.prev = edge(f).prev;
        edge(e.prev).next = h;
        edge(f).prev = h;
        first = h;
        return;
    }
    // Stops before the first later angle, or at the end of the circle. With 0, pi/2, -pi/2
    // present, pi lands after pi/2. An equal angle goes behind those already there.
    std::uint32_t b = f;
    while (edge(b).next != f && !comesBefore(x, edge(edge(b).next).angle))
        b = edge(b).next;
    e.prev = b;
    e.next = edge(b).next;
    edge(e.next).prev = h;
    edge(b).next = h;
}

std::uint32_t EdgeGraph::splitEdge(std::uint32_t a, std::uint32_t n) {
    // Read before the twin is retargeted below, since the origin of a is stored as that twin's
    // target.
    const std::uint32_t o = origin(a);
    const std::uint32_t base = halfEdgeCount();
    halfEdges.setVertexCount(base + 2u);
    // The count is even, so copying a's low bit keeps both pairs aligned: splitting 5 in a graph
    // of 8 half-edges gives na = 9 and nt = 8.
    const std::uint32_t na = base + (a & 1u);
    const std::uint32_t nt = na ^ 1u;

    // na takes a's place in O's rotation.
    HalfEdgeConnectivity& ea = edge(a);
    edge(na) = HalfEdgeConnectivity{ea.angle, n, ea.inputPoint, ea.next, ea.prev};
    setInterior(na, isInterior(a));
    // If a was alone at O, its links point to itself and the copied ones would lead back to a, so
    // na must form its own circle.
    if (ea.next == a) {
        edge(na).next = edge(na).prev = na;
    } else {
        edge(ea.prev).next = na;
        edge(ea.next).prev = na;
    }
    if ((*pointLinks)[o].firstHalfEdge == a)
        (*pointLinks)[o].firstHalfEdge = na;

    edge(nt) = HalfEdgeConnectivity{edge(a ^ 1u).angle, o, NONE, a, a};
    setInterior(nt, isInterior(a ^ 1u));
    // The corner data at O has moved to na, and a now starts at n, which has no input corner. The
    // twin of a still starts at T and keeps its own.
    edge(a).inputPoint = NONE;
    edge(a).next = edge(a).prev = nt;
    edge(a ^ 1u).target = n;
    (*pointLinks)[n].firstHalfEdge = comesBefore(edge(a).angle, edge(nt).angle) ? a : nt;
    return na;
}

std::uint32_t EdgeGraph::findHalfEdge(std::uint32_t from, std::uint32_t to) const {
    const std::uint32_t f = firstHalfEdge(from);
    if (f == NONE)
        return NONE;
    std::uint32_t h = f;
    do {
        if (edge(h).target == to)
            return h;
        h = edge(h).next;
    } while (h != f);
    return NONE;
}

bool EdgeGraph::addMultiPolygon(const MultiPolygon& multiPolygon, std::uint32_t polygonIndex,
                                PolygonPointTransformer& transformer, InputSpaceVertices& inputSpace) {
    transformer.setPolygon(multiPolygon);
    for (std::uint32_t r = 0; r < multiPolygon.rings.size(); ++r) {
        const MultiPolygon::Ring ring = multiPolygon.rings[r];
        if (ring.count == 0)
            continue;
        // Taken before the append, so corner k of this ring is input-space vertex s + k.
        const std::uint32_t s = inputSpace.vertexCount();
        inputSpace.vertices.appendRange(multiPolygon.store, ring.first, ring.first + ring.count);
        for (std::uint32_t k = 0; k < ring.count; ++k)
            inputSpace.inputVertexIds[s + k] = MultiPolygonVertexIdentifier{polygonIndex, r, k};

        const std::uint32_t firstVertex = addPoint(transformer.transform(ring.first)).first;
        std::uint32_t previousInput = addInputPoint(s);
        std::uint32_t u = firstVertex;
        // previousInput is captured by reference, so each call stores the corner where that edge
        // starts.
        const auto addInteriorEdge = [&](std::uint32_t from, std::uint32_t to) {
            const std::uint32_t h = addEdge(from, to);
            setInterior(h, true);
            setInterior(h + 1, false);
            edge(h).inputPoint = previousInput;
            edge(h + 1).inputPoint = NONE;
        };
        for (std::uint32_t k = 1; k < ring.count; ++k) {
            const std::uint32_t v = addPoint(transformer.transform(ring.first + k)).first;
            // Every corner gets its own input point even when its position is already a vertex, so
            // touching rings share the vertex but keep separate corner data.
            const std::uint32_t input = addInputPoint(s + k);
            const std::uint32_t existing = findHalfEdge(u, v);
            if (existing != NONE) {
                // An unclaimed match is typically the twin of an edge another ring ran the other
                // way. If A to B created 0 and 1, a later step from B to A claims 1, and both
                // sides are then interior.
                if (isInterior(existing) || edge(existing).inputPoint != NONE)
                    return false;
                setInterior(existing, true);
                edge(existing).inputPoint = previousInput;
            } else {
                addInteriorEdge(u, v);
            }
            u = v;
            previousInput = input;
        }
        addInteriorEdge(u, firstVertex);
    }
    return true;
}

double EdgeGraph::computeArea() const {
    // The walk clears bits as it uses half-edges, so it works on a copy and leaves the graph's
    // flags alone.
    const std::unique_ptr<PropertyData> copy = interior->clone();
    auto& open = static_cast<PropertyDataBitVector&>(*copy);
    const std::uint32_t count = halfEdgeCount();
    const auto cross = [&](std::uint32_t h) {
        const Vector2<double>& a = position(origin(h));
        const Vector2<double>& b = position(edge(h).target);
        return a.x * b.y - b.x * a.y;
    };
    double total = 0.0;
    for (std::uint32_t e = 0; e < count; ++e) {
        if (!open.get(e))
            continue;
        open.set(e, false);
        const std::uint32_t start = origin(e);
        // An edge from a vertex to itself, as a one-corner ring produces, encloses nothing.
        if (edge(e).target == start)
            continue;
        double sum = cross(e);
        std::uint32_t length = 1;
        for (std::uint32_t current = e; edge(current).target != start;) {
            const std::uint32_t twin = current ^ 1u;
            // Turning clockwise from the twin takes the leftmost open exit, which keeps the walk
            // on the face to the left of the current half-edge.
            std::uint32_t h = edge(twin).next;
            while (h != twin && !open.get(h))
                h = edge(h).next;
            // A full turn found no open exit, so the loop cannot be closed.
            if (h == twin)
                return std::numeric_limits<double>::quiet_NaN();
            open.set(h, false);
            sum += cross(h);
            ++length;
            current = h;
        }
        if (length >= 3)
            total += sum;
    }
    // Shoelace sum: a counter-clockwise unit square adds 2 and a clockwise hole of side 0.5 adds
    // -0.5, giving 0.75.
    return 0.5 * total;
}

} // namespace util::poly2d
