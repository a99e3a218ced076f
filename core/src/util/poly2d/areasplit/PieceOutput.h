#pragma once

#include "util/poly2d/areasplit/FaceRing.h"
#include "util/poly2d/multipolygon/MultiPolygon.h"

#include <memory>
#include <vector>

namespace util::poly2d {

class EdgeGraph;
class InputSpaceVertices;

using FaceRingList = std::vector<std::unique_ptr<FaceRing>>;

// A vertex where ring A touches ring B: the corner in A and its shared-list entry, the same for B.
struct TouchPoint {
    std::uint32_t cornerA;
    std::uint32_t sharedA;
    std::uint32_t cornerB;
    std::uint32_t sharedB;
};

// Traces the selected half-edges (the selection is consumed) into rings and assembles them into
// multipolygons in input space. Null when a face cannot be traced or the table has no positions.
// The index list, when given, receives the input polygon of each multipolygon's start corner.
MultiPolygonList* extractPiece(const EdgeGraph& graph, const InputSpaceVertices& inputSpace,
                               PropertyDataBitVector& selection, std::vector<std::uint32_t>* indices);
MultiPolygonList* assembleMultiPolygons(FaceRingList& rings, const EdgeGraph& graph,
                                        const InputSpaceVertices& inputSpace, std::vector<std::uint32_t>* indices);

// Ring relations over input-space positions; the cache keeps a sorted copy of the container's
// shared list between calls with the same container.
class RingRelations {
public:
    RingRelations(const EdgeGraph& graph, const std::vector<Vector2<double>>& positions);
    // P lies in R.
    bool ringContains(FaceRing& r, FaceRing& p);
    // R lies in C; may set R's inside link.
    bool ringLiesInside(FaceRing& c, FaceRing& r);
    // Counter-clockwise: rotate by `prev` from A's incoming towards its outgoing half-edge.
    std::vector<TouchPoint> findTouchPoints(const FaceRing& a, const FaceRing& b, bool counterClockwise,
                                            bool firstOnly) const;

private:
    bool sharesVertex(const FaceRing& a, const FaceRing& b) const;
    bool isSharedVertexOf(FaceRing& r, std::uint32_t vertex);

    const EdgeGraph& graph;
    const std::vector<Vector2<double>>& positions;
    const FaceRing* cached = nullptr;
    std::vector<std::uint32_t> cachedShared;
};

} // namespace util::poly2d
