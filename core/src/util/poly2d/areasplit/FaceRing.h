#pragma once

#include "util/math/Vector.h"
#include "util/poly2d/property/PropertyStore.h"

#include <cfloat>
#include <cstdint>
#include <vector>

namespace util::poly2d {

// One traced boundary of an output piece. Corners carry their input-space vertex, whether their
// graph vertex has more than two half-edges ("shared"), and that graph vertex. Corner ranges are
// cyclic: [a, b) with a >= b wraps past the end.
class FaceRing {
public:
    static constexpr std::uint32_t NONE = 0xffffffffu;

    FaceRing();
    FaceRing(const FaceRing&) = delete;
    FaceRing& operator=(const FaceRing&) = delete;

    std::uint32_t size() const { return static_cast<std::uint32_t>(store.vertexCount()); }
    std::uint32_t inputVertex(std::uint32_t corner) const { return inputSpaceVertex[corner]; }
    std::uint32_t vertex(std::uint32_t corner) const { return graphVertex[corner]; }
    bool isShared(std::uint32_t corner) const { return sharedVertex.get(corner); }
    const std::uint32_t* corners() const { return inputSpaceVertex.values().data(); }

    void appendCorner(std::uint32_t inputVertex, std::uint32_t vertex, bool shared);
    void appendRange(const FaceRing& other, std::uint32_t a, std::uint32_t b);
    void eraseRange(std::uint32_t a, std::uint32_t b);
    // This ring's corners before p, other's from s round to s, then this ring's from p on; other is
    // emptied.
    void splice(FaceRing& other, std::uint32_t p, std::uint32_t s);
    void clear();
    // The shared list (graph vertices of the shared corners, in ring order) and, for each entry,
    // its corner.
    void rebuildShared();
    void computeBounds(const std::vector<Vector2<double>>& positions);
    bool boundsEmpty() const { return minX > maxX || minY > maxY; }

    // Embedded properties, declared before the store that lists them.
    PropertyDataVector<unsigned int> inputSpaceVertex;
    PropertyDataBitVector sharedVertex;
    PropertyDataVector<unsigned int> graphVertex;
    PropertyStore store;

    std::vector<std::uint32_t> shared;
    std::vector<std::uint32_t> sharedCorner;
    int orientation = 0;
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    FaceRing* parent = nullptr;
    FaceRing* insideLink = nullptr;
    std::uint32_t outputIndex = NONE;
};

} // namespace util::poly2d
