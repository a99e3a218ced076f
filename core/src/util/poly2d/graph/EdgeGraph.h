#pragma once

#include "util/math/Vector.h"
#include "util/poly2d/property/PropertyStore.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace util::poly2d {

class InputSpaceVertices;
class MultiPolygon;
class PolygonPointTransformer;

// Planar half-edge graph over all rings of an area split. Half-edges come in pairs 2k, 2k + 1
// (twin = h ^ 1); the origin of h is the target of its twin. Angles are atan2(dx, dy): 0 along +y,
// growing clockwise. The half-edges leaving a vertex form a circular list in rotation order
// (clockwise from +y); `next` goes clockwise. A half-edge's input point carries the corner data
// the face on its left uses; "interior" marks half-edges with the input's inside on their left.
// Equal positions (exactly equal) are one vertex.
class EdgeGraph {
public:
    static constexpr std::uint32_t NONE = 0xffffffffu;
    static constexpr std::int32_t POSITION_KEY = 1;
    static constexpr std::int32_t POINT_CONNECTIVITY_KEY = 10000;
    static constexpr std::int32_t INPUT_SPACE_VERTEX_KEY = 10001;
    static constexpr std::int32_t HALF_EDGE_CONNECTIVITY_KEY = 10002;
    static constexpr std::int32_t INTERIOR_KEY = 10003;

    struct PointConnectivity {
        std::uint32_t firstHalfEdge;
    };
    struct HalfEdgeConnectivity {
        double angle;
        std::uint32_t target;
        std::uint32_t inputPoint;
        std::uint32_t next;
        std::uint32_t prev;
    };

    EdgeGraph();

    // The vertex at exactly this position, and whether it was created.
    std::pair<std::uint32_t, bool> addPoint(const Vector2<double>& position);
    // The even half-edge from -> to; both are linked into their vertices' rotations.
    std::uint32_t addEdge(std::uint32_t from, std::uint32_t to);
    void linkIntoRotation(std::uint32_t vertex, std::uint32_t halfEdge, double angle);
    // Splits half-edge a (O -> T) at vertex n, which has no half-edges: returns the new half-edge
    // O -> n of a's parity, which takes a's place at O; a then runs n -> T.
    std::uint32_t splitEdge(std::uint32_t a, std::uint32_t n);
    // Adds every ring of the multipolygon; false when a directed edge would be used twice (the
    // rings added so far stay).
    bool addMultiPolygon(const MultiPolygon& multiPolygon, std::uint32_t polygonIndex,
                         PolygonPointTransformer& transformer, InputSpaceVertices& inputSpace);
    // Outer areas minus hole areas from the interior loops; NaN when a loop cannot be closed.
    double computeArea() const;
    void reserve(std::uint64_t pointCount, std::uint64_t inputPointCount, std::uint64_t halfEdgeCount);
    // A new input point mapped to an input-space vertex.
    std::uint32_t addInputPoint(std::uint32_t inputSpaceVertex);

    // Rotation order: [0, pi] ascending, then (-pi, 0) ascending.
    static bool comesBefore(double x, double y) { return (x >= 0 && (x < y || y < 0)) || (x < y && y < 0); }
    static double angleOf(const Vector2<double>& from, const Vector2<double>& to);

    std::uint32_t pointCount() const { return static_cast<std::uint32_t>(points.vertexCount()); }
    std::uint32_t halfEdgeCount() const { return static_cast<std::uint32_t>(halfEdges.vertexCount()); }
    const Vector2<double>& position(std::uint32_t v) const { return (*positions)[v]; }
    std::uint32_t firstHalfEdge(std::uint32_t v) const { return (*pointLinks)[v].firstHalfEdge; }
    HalfEdgeConnectivity& edge(std::uint32_t h) { return (*edgeLinks)[h]; }
    const HalfEdgeConnectivity& edge(std::uint32_t h) const { return (*edgeLinks)[h]; }
    std::uint32_t origin(std::uint32_t h) const { return (*edgeLinks)[h ^ 1u].target; }
    bool isInterior(std::uint32_t h) const { return interior->get(h); }
    void setInterior(std::uint32_t h, bool value) { interior->set(h, value); }
    PropertyDataBitVector& interiorBits() { return *interior; }
    const PropertyDataBitVector& interiorBits() const { return *interior; }
    // The input-space vertex of an input point; NONE for NONE.
    std::uint32_t inputSpaceVertexOf(std::uint32_t inputPoint) const {
        return inputPoint == NONE ? NONE : (*inputSpaceVertices)[inputPoint];
    }

    PropertyStore points;
    PropertyStore inputPoints;
    PropertyStore halfEdges;

private:
    struct PositionHash {
        // Hashes the values, not the bits, so that +0 and -0 are one key.
        static std::size_t of(double v) { return v == 0.0 ? 0 : std::hash<double>()(v); }
        std::size_t operator()(const Vector2<double>& p) const {
            const std::size_t h = of(p.x);
            return h ^ (of(p.y) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
        }
    };

    std::uint32_t findHalfEdge(std::uint32_t from, std::uint32_t to) const;

    PropertyDataVector<Vector2<double>>* positions = nullptr;
    PropertyDataVector<PointConnectivity>* pointLinks = nullptr;
    PropertyDataVector<unsigned int>* inputSpaceVertices = nullptr;
    PropertyDataVector<HalfEdgeConnectivity>* edgeLinks = nullptr;
    PropertyDataBitVector* interior = nullptr;
    std::unordered_map<Vector2<double>, std::uint32_t, PositionHash> index;
};

} // namespace util::poly2d
