#pragma once

#include "util/poly2d/property/PropertyData.h"

#include <vector>

namespace util::poly2d {

// A property over plain values (copied bytewise) with a default value fixed at construction.
// Instantiated in PropertyDataVector.cpp for the element types of the engine: float and double
// 2D vectors, float 3D vectors, unsigned int, and the record types of the multipolygon, the
// input-space vertex table and the edge graph.
template <typename T> class PropertyDataVector final : public PropertyData {
public:
    explicit PropertyDataVector(const T& defaultValue);

    const T& defaultValue() const { return fallback; }
    T& operator[](Index i) { return items[static_cast<std::size_t>(i)]; }
    const T& operator[](Index i) const { return items[static_cast<std::size_t>(i)]; }
    std::vector<T>& values() { return items; }
    const std::vector<T>& values() const { return items; }

    void reserve(Index n) override;
    void resize(Index n) override;
    void pushBackDefault() override;
    void clear() override;
    void shrinkToFit() override;
    Index size() const override;
    Index capacity() const override;
    std::type_index elementType() const override;
    std::unique_ptr<PropertyData> createEmpty() const override;
    std::unique_ptr<PropertyData> clone() const override;
    void swapElements(Index i, Index j) override;
    void copyElement(const PropertyData& source, Index from, Index to) override;
    void copyElement(Index from, Index to) override;
    void moveElement(PropertyData&& source, Index from, Index to) override;
    void moveElement(Index from, Index to) override;
    void erase(Index index) override;
    void setDefault(Index index) override;
    void reverse(Index first, Index last) override;
    void rotate(Index first, Index last, Index middle) override;
    void copySelected(const PropertyData& source, Index first, const Word* mask, Index n, Index to,
                      bool packed) override;
    void copyRange(const PropertyData& source, Index first, Index last, Index to) override;
    void copySelected(Index first, const Word* mask, Index n, Index to, bool packed) override;
    void copyRange(Index first, Index last, Index to) override;
    void eraseSelected(Index first, const Word* mask, Index n) override;
    void eraseRange(Index first, Index last) override;
    void setDefaultSelected(Index first, const Word* mask, Index n) override;
    void setDefaultRange(Index first, Index last) override;
    void pushBackFrom(const PropertyData& source, Index index) override;
    void insertFrom(const PropertyData& source, Index index, Index position) override;
    void pushBackFrom(PropertyData&& source, Index index) override;
    void insertFrom(PropertyData&& source, Index index, Index position) override;
    void moveSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index to, bool packed) override;
    void moveRange(PropertyData&& source, Index first, Index last, Index to) override;
    void appendSelected(PropertyData&& source, Index first, const Word* mask, Index n) override;
    void appendRange(PropertyData&& source, Index first, Index last) override;
    void insertSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index position) override;
    void insertRange(PropertyData&& source, Index first, Index last, Index position) override;
    void appendSelected(const PropertyData& source, Index first, const Word* mask, Index n) override;
    void appendRange(const PropertyData& source, Index first, Index last) override;
    void insertSelected(const PropertyData& source, Index first, const Word* mask, Index n, Index position) override;
    void insertRange(const PropertyData& source, Index first, Index last, Index position) override;

private:
    // Makes room for k elements before position: the tail moves up by k.
    void openGap(Index position, Index k);

    T fallback;
    std::vector<T> items;
};

} // namespace util::poly2d
