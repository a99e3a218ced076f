#pragma once

#include "util/poly2d/property/PropertyDataArray.h"

#include <memory>
#include <vector>

namespace util::poly2d {

// A property over plain values (copied bytewise) with a default value fixed at construction.
// Instantiated in PropertyDataVector.cpp for the element types of the engine: float and double
// 2D vectors, float 3D vectors, unsigned int, and the record types of the multipolygon, the
// input-space vertex table and the edge graph.
template <typename T> class PropertyDataVector final : public PropertyDataArray<PropertyDataVector<T>, T> {
public:
    using Index = PropertyData::Index;

    explicit PropertyDataVector(const T& defaultValue);

    const T& defaultValue() const { return fallback; }
    T& operator[](Index i) { return items[static_cast<std::size_t>(i)]; }
    const T& operator[](Index i) const { return items[static_cast<std::size_t>(i)]; }
    std::vector<T>& values() { return items; }
    const std::vector<T>& values() const { return items; }

private:
    friend class PropertyDataArray<PropertyDataVector<T>, T>;

    Index count() const { return items.size(); }
    Index room() const { return items.capacity(); }
    void reserveFor(Index n) { items.reserve(static_cast<std::size_t>(n)); }
    void resizeTo(Index n) { items.resize(static_cast<std::size_t>(n), fallback); }
    void pushBack(const T& value) { items.push_back(value); }
    void clearAll() { items.clear(); }
    void shrink() {}
    const T& at(Index i) const { return items[static_cast<std::size_t>(i)]; }
    void put(Index i, const T& value) { items[static_cast<std::size_t>(i)] = value; }
    const T& fallbackValue() const { return fallback; }
    void fillRange(Index first, Index last);
    void reverseRange(Index first, Index last);
    void rotateRange(Index first, Index last, Index middle);
    std::unique_ptr<PropertyDataVector> copy() const;
    static void copyBlock(PropertyDataVector& target, Index to, const PropertyDataVector& source, Index from,
                          Index count);

    T fallback;
    std::vector<T> items;
};

} // namespace util::poly2d
