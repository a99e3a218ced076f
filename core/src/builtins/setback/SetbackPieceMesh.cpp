// Bands and remainders of a face record turned into cleaned meshes in the scope frame, with a
// fixed face order and first corners so that later index-based operations see the same faces.
#include "builtins/setback/SetbackFace.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace setback {

namespace {

using util::Mesh;
using Ops = util::PolygonBooleanOps;
using V3 = util::Vector3<float>;

constexpr float JOIN_ANGLE = 3.1372292f;
constexpr float FOLD_BACK_DEGREES = 0.26f;
constexpr float STRAIGHT_DEGREES = 0.2f;
constexpr double CORNER_MATCH_SQUARED = 1.023999948263169e-05; // 0.0032 squared
constexpr double TURN_LIMIT = 0.0017453292519943296;           // 0.1 degree
// The largest key, so at equal value a face without a listed edge sorts last. Such a face can also
// have value 0, when it lies on the source face's first edge and that edge is not listed.
constexpr std::uint32_t NO_EDGE = std::numeric_limits<std::uint32_t>::max();

Point2 flat(const V3& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y)};
}

// Projects p on the line through a and b and clamps the foot to the segment. For a = (0,0), b =
// (1,0) and p = (2,1), t is 2, clamped to 1, and the result is 1 + 1 = 2.
double squaredDistanceToSegment(const Point2& p, const Point2& a, const Point2& b) {
    const Point2 ab = b - a;
    const double l2 = ab.dot(ab);
    // So short a segment has no usable direction, and dividing by l2 could divide by zero.
    if (std::sqrt(l2) < TINY)
        return (p - a).dot(p - a);
    const double t = std::clamp((p - a).dot(ab) / l2, 0.0, 1.0);
    const Point2 q = a + ab * t - p;
    return q.dot(q);
}

// Index of the largest value (first on ties), then forward cyclically to the first at most limit.
std::size_t firstCornerAfterFarthest(const std::vector<double>& d, double limit) {
    const std::size_t n = d.size();
    std::size_t far = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (d[i] > d[far])
            far = i;
    // Starting at the far side makes the walk enter a run of near corners at its beginning, even
    // where the run wraps past the end. With d = {0, 9, 9, 0} and limit 0, far is 1 and the result
    // is 3; a plain search from 0 would stop at the second corner of the run.
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t k = (far + step) % n;
        if (d[k] <= limit)
            return k;
    }
    return far;
}

// Makes corner k the first without changing the outline or its direction. Normal and uv lists are
// turned along when they have one entry per corner; otherwise corners would be paired with the
// wrong normals and uvs.
void rotateFace(Mesh::Polygon& f, std::size_t k) {
    if (k == 0)
        return;
    auto turn = [k](Mesh::IndexList& l) {
        if (l.size() > k)
            std::rotate(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(k), l.end());
    };
    const std::size_t n = f.vertexIndices.size();
    turn(f.vertexIndices);
    if (f.normalIndices.size() == n)
        turn(f.normalIndices);
    for (Mesh::IndexList& uv : f.uvIndices.held())
        if (uv.size() == n)
            turn(uv);
}

struct OrderRecord {
    double value;
    std::uint32_t key;
    std::uint32_t face;
};

// The start corner of a face touching no listed edge: nearest to the source face's first edge,
// and its distance.
double orderByFirstEdge(const Mesh& w, Mesh::Polygon& f, const Point2& p0, const Point2& p1) {
    const std::size_t n = f.vertexIndices.size();
    if (n == 0)
        return DBL_MAX;
    // d[i] belongs to corner i and to the edge leaving it: it starts as the distance of the corner
    // and can be lowered by a point inside that edge, which marked records.
    std::vector<double> d(n);
    std::vector<bool> marked(n, false);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = squaredDistanceToSegment(flat(w.vertices[f.vertexIndices[i]]), p0, p1);
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = flat(w.vertices[f.vertexIndices[i]]);
        const Point2 b = flat(w.vertices[f.vertexIndices[(i + 1) % n]]);
        const Point2 ab = b - a;
        const double length = ab.length();
        if (length < TINY)
            continue;
        for (const Point2& p : {p0, p1}) {
            const double t = (p - a).dot(ab) / (length * length);
            // Accepts feet strictly inside the edge. Dividing by length turns the distance
            // TOLERANCE into a share of the edge; feet closer to an end are left to the corner
            // distances.
            if (!(t > TOLERANCE / length && t < 1.0 - TOLERANCE / length))
                continue;
            const Point2 q = a + ab * t - p;
            const double s = q.dot(q);
            if (s < d[i] - TOLERANCE_SQUARED) {
                d[i] = s;
                marked[i] = true;
            }
        }
    }
    double s = *std::min_element(d.begin(), d.end());
    std::size_t k = firstCornerAfterFarthest(d, s + TOLERANCE_SQUARED);
    // The corner itself is nearest, so either its leaving or its arriving edge may run along the
    // first edge. With g = (1,0), an arriving edge along (1,0) and a leaving one along (0,1), the
    // angles are 0 and 90 degrees, and the start moves back one corner so that the arriving edge
    // becomes the first.
    if (!marked[k]) {
        const Point2 g0 = p1 - p0;
        const double gl = g0.length();
        // Without a direction there is nothing to compare; the face keeps its start corner and
        // sorts behind those with a smaller distance.
        if (gl < TINY)
            return DBL_MAX;
        const Point2 g = g0 * (1.0 / gl);
        auto angleTo = [&g](const Point2& v) {
            const double l = v.length();
            if (l < TINY)
                return 0.0;
            return std::acos(std::clamp(g.dot(v * (1.0 / l)), -1.0, 1.0));
        };
        const Point2 c = flat(w.vertices[f.vertexIndices[k]]);
        const Point2 before = flat(w.vertices[f.vertexIndices[(k + n - 1) % n]]);
        const Point2 after = flat(w.vertices[f.vertexIndices[(k + 1) % n]]);
        if (angleTo(after - c) > angleTo(c - before) + TURN_LIMIT)
            k = (k + n - 1) % n;
    }
    rotateFace(f, k);
    return s;
}

} // namespace

// Works on a copy of w. Each face takes the first listed edge that one of its corners touches, so
// sortedEdges must be ascending for the lowest edge to win. Touching faces come first, by edge,
// then the others by distance from the source face's first edge.
std::unique_ptr<Mesh> orderPieceFaces(const Mesh& w, const std::vector<Point2>& p, const EdgeList& sortedEdges) {
    auto r = std::make_unique<Mesh>(w);
    const std::size_t n = p.size();
    std::vector<OrderRecord> records;
    for (std::uint32_t fi = 0; fi < r->faces.size(); ++fi) {
        Mesh::Polygon& f = r->faces[fi];
        const std::size_t m = f.vertexIndices.size();
        bool touched = false;
        for (std::uint32_t e : sortedEdges) {
            if (n == 0 || m == 0)
                break;
            std::vector<double> d(m);
            for (std::size_t i = 0; i < m; ++i)
                d[i] = squaredDistanceToSegment(flat(r->vertices[f.vertexIndices[i]]), p[e % n], p[(e + 1) % n]);
            const double smallest = *std::min_element(d.begin(), d.end());
            if (smallest > TOLERANCE_SQUARED)
                continue;
            rotateFace(f, firstCornerAfterFarthest(d, smallest + TOLERANCE_SQUARED));
            records.push_back({0.0, e, fi});
            touched = true;
            break;
        }
        if (!touched) {
            const double s = n == 0 ? DBL_MAX : orderByFirstEdge(*r, f, p[0], p[n > 1 ? 1 : 0]);
            records.push_back({s, NO_EDGE, fi});
        }
    }
    // The face index makes the order total; std::sort is not stable, and without it equal records
    // could come out in either order.
    std::sort(records.begin(), records.end(), [](const OrderRecord& a, const OrderRecord& b) {
        if (a.value != b.value)
            return a.value < b.value;
        if (a.key != b.key)
            return a.key < b.key;
        return a.face < b.face;
    });
    Mesh::PolygonList faces;
    // Maps old face indices to new ones for the hole list. If the records hold faces 2, 0, 1,
    // position is {1, 2, 0} and a hole entry 2 becomes 0. HOLE_END is no face index and stays.
    std::vector<std::uint32_t> position(r->faces.size());
    for (const OrderRecord& rec : records) {
        position[rec.face] = static_cast<std::uint32_t>(faces.size());
        faces.push_back(r->faces[rec.face]);
    }
    r->faces = std::move(faces);
    for (std::uint32_t& h : r->holes)
        if (h != Mesh::HOLE_END)
            h = position[h];
    r->invalidateCaches();
    return r;
}

// Returns null for an empty set and when cleaning leaves nothing. Cleaning and ordering happen in
// the plane's own frame, where x and y compare directly with record.corners, so the transform has
// to come last.
std::unique_ptr<Mesh> polygonSetToMesh(const SetbackFace& record, const PolygonSet& set, const EdgeList* edges) {
    if (set.empty())
        return nullptr;
    std::unique_ptr<Mesh> w =
        Ops::toMesh(record.mesh.name, record.mesh.getFaceMaterial(record.face), set, record.planeHeight);
    Mesh::IndexList all(w->faces.size());
    for (std::uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    w->joinFacesAlongOverlappingEdges({all}, static_cast<float>(TOLERANCE), JOIN_ANGLE);
    w->removeCollinearCorners(FOLD_BACK_DEGREES);
    // Vertices standing for corners of the source face are protected; all others may go.
    util::VertexSelection removable(w->vertices.size());
    // Up to the flip, a set bit means protected. A vertex already claimed is passed over, so two
    // corners at the same place protect two vertices if the piece has them close enough.
    for (const Point2& c : record.corners) {
        std::size_t best = w->vertices.size();
        double bestDistance = DBL_MAX;
        for (std::size_t v = 0; v < w->vertices.size(); ++v) {
            if (removable[v])
                continue;
            const Point2 d = flat(w->vertices[v]) - c;
            const double s = d.dot(d);
            if (s < bestDistance) {
                bestDistance = s;
                best = v;
            }
        }
        if (best < w->vertices.size() && bestDistance < CORNER_MATCH_SQUARED)
            removable.set(best);
    }
    removable.flip();
    w->removeDegenerateCorners(static_cast<float>(TOLERANCE), &removable);
    w->removeCollinearVertices(STRAIGHT_DEGREES, false, &removable, false);
    if (w->isEmpty())
        return nullptr;
    // A sorted copy, because filled gaps are appended to a selection out of order.
    EdgeList sorted = edges != nullptr ? *edges : EdgeList();
    std::sort(sorted.begin(), sorted.end());
    std::unique_ptr<Mesh> r = orderPieceFaces(*w, record.corners, sorted);
    r->transform(record.frame);
    return r;
}

// Builds the piece of one part, or of all parts when part is null, and uses up the strips of its
// edges. The order of calls matters: ground covered by strips of two parts goes to the part built
// first.
std::unique_ptr<Mesh> SetbackFace::buildPiece(const std::size_t* part, const Mesh* remainder) {
    if (strips.empty())
        return nullptr;
    EdgeList e;
    if (part != nullptr)
        e = selections[*part];
    else
        for (const EdgeList& l : selections)
            e.insert(e.end(), l.begin(), l.end());
    if (e.empty())
        return nullptr;

    // There are as many selected edges as corners, each with a strip, so the piece is the whole
    // face minus the remainder and can be put together from their outlines without a boolean
    // operation.
    if (e.size() == corners.size() && strips.size() == e.size() && remainder != nullptr) {
        auto ring = std::make_unique<Mesh>(mesh.name, mesh.getFaceMaterial(face));
        auto addFace = [&ring](const Mesh::VertexList& vertices, const Mesh::IndexList& corners) {
            Mesh::IndexList indices;
            for (std::uint32_t v : corners) {
                indices.push_back(static_cast<std::uint32_t>(ring->vertices.size()));
                ring->vertices.push_back(vertices[v]);
            }
            Mesh::Polygon f(indices);
            Mesh::computeFaceNormal(ring->vertices, &f, f.normal);
            ring->faces.push_back(std::move(f));
        };
        addFace(mesh.vertices, mesh.faces[face].vertexIndices);
        Mesh::HoleMap holes(Mesh::IndexList{});
        for (const Mesh::Polygon& f : remainder->faces) {
            addFace(remainder->vertices, f.vertexIndices);
            // Holes run against the outline, which was added first and so is face 0.
            ring->faces.back().reverse();
            holes.addHole(0, static_cast<std::uint32_t>(ring->faces.size() - 1));
        }
        holes.toHoleList(ring->holes);
        strips.clear();
        return ring;
    }

    PolygonSet u;
    for (std::uint32_t edge : e) {
        const auto entry = strips.find(edge);
        if (entry == strips.end())
            continue;
        if (entry->second.set)
            u = Ops::apply(u, *entry->second.set, Ops::UNION, Ops::DEFAULT_AMPLITUDE);
        strips.erase(entry);
    }
    for (auto& [edge, strip] : strips)
        if (strip.set) {
            // Takes away what this piece covers, so that pieces built later do not overlap it. A
            // strip covered completely keeps its entry with a null set, which the loop above
            // tolerates.
            PolygonSet rest = Ops::apply(*strip.set, u, Ops::DIFFERENCE, Ops::DEFAULT_AMPLITUDE);
            strip.set = rest.empty() ? nullptr : std::make_unique<PolygonSet>(std::move(rest));
        }
    if (u.empty())
        return nullptr;
    return polygonSetToMesh(*this, u, &e);
}

} // namespace setback
