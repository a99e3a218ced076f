/*
 * Keeps a property's elements side by side in items, using the standard algorithms for range
 * fills, reversals and rotations, and memmove for block copies. The shared array operations call
 * these as primitives, passing element positions and counts that are not checked here. The macro
 * at the end instantiates both the operations and this storage for the listed element types.
 */
#include "util/poly2d/property/PropertyDataVector.h"

#include "util/math/Vector.h"
#include "util/poly2d/graph/EdgeGraph.h"
#include "util/poly2d/graph/InputSpaceVertices.h"
#include "util/poly2d/multipolygon/MultiPolygonVertexIdentifier.h"
#include "util/poly2d/property/PropertyDataArrayOps.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace util::poly2d {

template <typename T> PropertyDataVector<T>::PropertyDataVector(const T& defaultValue) : fallback(defaultValue) {}

template <typename T> void PropertyDataVector<T>::fillRange(Index first, Index last) {
    std::fill(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last),
              fallback);
}

template <typename T> void PropertyDataVector<T>::reverseRange(Index first, Index last) {
    std::reverse(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last));
}

template <typename T> void PropertyDataVector<T>::rotateRange(Index first, Index last, Index middle) {
    // std::rotate takes the middle second and the end last, unlike this method's own parameters.
    std::rotate(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(middle),
                items.begin() + static_cast<std::ptrdiff_t>(last));
}

template <typename T> std::unique_ptr<PropertyDataVector<T>> PropertyDataVector<T>::copy() const {
    auto result = std::make_unique<PropertyDataVector<T>>(fallback);
    result->items.reserve(items.size());
    result->items.assign(items.begin(), items.end());
    return result;
}

// Elements are plain values: every block copy is a memmove, right for any overlap.
template <typename T>
void PropertyDataVector<T>::copyBlock(PropertyDataVector& target, Index to, const PropertyDataVector& source,
                                      Index from, Index count) {
    // Copying raw bytes is defined only for trivially copyable types, so an element type with its
    // own copy constructor fails to compile here.
    static_assert(std::is_trivially_copyable_v<T>);
    T* into = target.items.data() + to;
    const T* out = source.items.data() + from;
    // The count is in elements and is scaled to bytes; a zero count touches no memory.
    if (count != 0 && into != out)
        std::memmove(static_cast<void*>(into), static_cast<const void*>(out), count * sizeof(T));
}

// The first instantiation emits the virtual operations, the second the storage primitives they
// call. A further element type needs its own line below.
#define MOX_POLY2D_VECTOR_PROPERTY(T)                                                                                  \
    template class PropertyDataArray<PropertyDataVector<T>, T>;                                                        \
    template class PropertyDataVector<T>;

MOX_POLY2D_VECTOR_PROPERTY(Vector2<float>)
MOX_POLY2D_VECTOR_PROPERTY(Vector3<float>)
MOX_POLY2D_VECTOR_PROPERTY(Vector2<double>)
MOX_POLY2D_VECTOR_PROPERTY(unsigned int)
MOX_POLY2D_VECTOR_PROPERTY(MultiPolygonVertexIdentifier)
MOX_POLY2D_VECTOR_PROPERTY(InputSpaceVertices::InterpolatedVertexDesc)
MOX_POLY2D_VECTOR_PROPERTY(EdgeGraph::PointConnectivity)
MOX_POLY2D_VECTOR_PROPERTY(EdgeGraph::HalfEdgeConnectivity)
#undef MOX_POLY2D_VECTOR_PROPERTY

} // namespace util::poly2d
