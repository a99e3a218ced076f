#pragma once

// Vertical decomposition of a planar polygon with holes and the divide-and-conquer recursion of the
// largest-inner-rectangle search over it.
//
// Notation: vertex i and edge i are the same index (edge i runs from vertex i to its `next`).
// Every ring keeps the region on its left: outer rings counter-clockwise, holes clockwise. A chord
// is an interior vertical segment between two vertices of one x, linked through `above`/`below`.
// A crossing (upper edge, lower edge) bounds one interior interval of a vertical line; a wall
// (upper vertex, lower vertex) is a chord that bounds a crossed trapezoid on the left or right.
// Sources: Trapezoidalization.cpp (build, predicates, box), TrapezoidSweep.cpp (the sweep),
// MedianSplit.cpp (median line, crossings, pieces), TrapezoidRecursion.cpp (both levels).

#include "util/poly2d/Polygon2d.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace util {

class Trapezoidalization {
public:
    using Index = std::uint64_t;

    struct Vertex {
        double x;
        double y;
        Index next;
        bool steiner;
        Index above;
        Index below;
        bool hasAbove;
        bool hasBelow;
    };

    using Crossing = std::pair<Index, Index>; // (upper edge, lower edge)
    using Wall = std::pair<Index, Index>;     // (upper vertex, lower vertex)

    // The search behind the recursion. Owned by the search, never deleted through this interface.
    class RecursionLeaf {
    public:
        virtual bool processTrapezoid(const Trapezoidalization& trapezoid, Index upperRight, Index lowerLeft,
                                      Index upperLeft, Index lowerRight, bool rotated) = 0;
        virtual void processRegion(const Trapezoidalization& region) = 0;
        // False prunes the region (or wall) from the search.
        virtual bool mayImprove(const Trapezoidalization& region, bool useChains) = 0;

    protected:
        ~RecursionLeaf() = default;
    };

    // Sweep events: each distinct x, ascending, with the vertices at it.
    using SweepEvents = std::map<double, std::set<Index>>;
    // Per vertex: the non-vertical edges whose right (left) end point it is.
    struct EdgeEnds {
        std::vector<std::vector<Index>> rightEnds;
        std::vector<std::vector<Index>> leftEnds;
    };

    // Trapezoidalization.cpp
    bool build(const Polygon2DUtils::Polygon2dWithHoles& polygon);
    void reverseOrientation();
    void getBoundingBox(Vector2<double>& min, Vector2<double>& max, bool useChains) const;
    // 0 collinear, 1 clockwise, 2 counter-clockwise.
    static int orientation(const Vertex& p, const Vertex& q, const Vertex& r);
    // q inside the closed box spanned by p and r.
    static bool onSegment(const Vertex& p, const Vertex& q, const Vertex& r);
    // Segments i-j and k-l cross or touch, apart from an end index they share.
    bool edgesIntersect(Index i, Index j, Index k, Index l) const;

    // TrapezoidSweep.cpp
    void trapezoidalize(bool findBelow, bool withChords);
    SweepEvents collectSweepEvents() const;
    EdgeEnds collectEdgeEnds() const;
    void linkChords(const std::set<Index>& eventVertices, const EdgeEnds& ends);
    // The edge's y on the vertical line at x, clamped to the edge's y range.
    double edgeYAt(Index edge, double x) const;

    // MedianSplit.cpp
    // Empty when the vertices hold fewer than two distinct x coordinates.
    std::optional<double> medianX() const;
    void crossingsAt(double x, std::vector<Crossing>& crossings) const;
    void splitAtCrossings(const std::vector<Crossing>& crossings, std::vector<Trapezoidalization>& pieces,
                          std::vector<Wall>& walls) const;

    // TrapezoidRecursion.cpp
    void recurse(RecursionLeaf& leaf) const;
    void recurseMonotone(RecursionLeaf& leaf) const;
    void removeSteinerPoints(Trapezoidalization& target) const;
    void extractHistogram(Trapezoidalization& target) const;
    void processCrossedTrapezoid(const Crossing& crossing, RecursionLeaf& leaf, bool rotated) const;

    std::vector<Vertex> vertices;
    Index topVertex = 0;
    Index bottomVertex = 0;
    bool hasYExtremes = false;
    Index rightVertex = 0;
    Index leftVertex = 0;
    bool hasXExtremes = false;
};

} // namespace util
