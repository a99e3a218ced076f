/*
 * Stores the corners of a traced ring as parallel arrays that grow and shrink together through one
 * property store, with the cyclic copy, erase and splice operations used to cut and join rings.
 * The shared lists are derived from these arrays and rebuilt after each range operation.
 * eraseRange and splice also empty the bounds, while appendRange and clear leave them as they
 * were.
 */
#include "util/poly2d/areasplit/FaceRing.h"

#include <algorithm>

namespace util::poly2d {

FaceRing::FaceRing() : inputSpaceVertex(NONE), sharedVertex(false), graphVertex(NONE) {
    store.addProperty(&inputSpaceVertex, 10000, "input-space vertex", false);
    store.addProperty(&sharedVertex, 10001, "shared vertex", false);
    store.addProperty(&graphVertex, 10002, "graph vertex", false);
}

void FaceRing::appendCorner(std::uint32_t input, std::uint32_t v, bool isSharedCorner) {
    const std::uint32_t k = size();
    store.setVertexCount(k + 1u);
    inputSpaceVertex[k] = input;
    graphVertex[k] = v;
    sharedVertex.set(k, isSharedCorner);
    if (isSharedCorner) {
        shared.push_back(v);
        sharedCorner.push_back(k);
    }
}

// Equal a and b take the whole ring, not nothing. With 5 corners, a = 3 and b = 2 copy 3, 4, 0, 1.
void FaceRing::appendRange(const FaceRing& other, std::uint32_t a, std::uint32_t b) {
    if (a >= b) {
        store.appendRange(other.store, a, other.size());
        store.appendRange(other.store, 0, b);
    } else {
        store.appendRange(other.store, a, b);
    }
    rebuildShared();
}

void FaceRing::eraseRange(std::uint32_t a, std::uint32_t b) {
    if (a >= b) {
        // The tail goes first, because erasing the head would shift a.
        store.eraseRange(a, size());
        store.eraseRange(0, b);
    } else {
        store.eraseRange(a, b);
    }
    rebuildShared();
    minX = minY = DBL_MAX;
    maxX = maxY = -DBL_MAX;
}

// Joined in a temporary ring, since this store is both source and destination. A B C with p = 1
// and X Y Z with s = 2 become A Z X Y B C.
void FaceRing::splice(FaceRing& other, std::uint32_t p, std::uint32_t s) {
    FaceRing joined;
    joined.store.appendRange(store, 0, p);
    joined.store.appendRange(other.store, s, other.size());
    joined.store.appendRange(other.store, 0, s);
    joined.store.appendRange(store, p, size());
    store.setVertexCount(0);
    store.appendRange(joined.store, 0, joined.size());
    rebuildShared();
    other.clear();
    minX = minY = DBL_MAX;
    maxX = maxY = -DBL_MAX;
}

void FaceRing::clear() {
    store.setVertexCount(0);
    for (const auto& entry : store.entries())
        entry->property->clear();
    shared.clear();
    sharedCorner.clear();
}

void FaceRing::rebuildShared() {
    shared.clear();
    sharedCorner.clear();
    for (std::uint32_t k = 0; k < size(); ++k)
        if (sharedVertex.get(k)) {
            shared.push_back(graphVertex[k]);
            sharedCorner.push_back(k);
        }
}

void FaceRing::computeBounds(const std::vector<Vector2<double>>& positions) {
    minX = minY = DBL_MAX;
    maxX = maxY = -DBL_MAX;
    for (std::uint32_t k = 0; k < size(); ++k) {
        const Vector2<double>& p = positions[inputSpaceVertex[k]];
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
}

} // namespace util::poly2d
