#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>

namespace util::poly2d {

// One per-vertex attribute of a polygon as an array, edited in step with its siblings by owners
// that do not know its element type. Ranges are half open; indices are trusted (no checks). A
// source must be of the same implementation and element type as the target and may be the target
// itself. Selective operations take a mask of n bits (see SelectionMask.h) that selects elements
// from `first` on. Moving forms (rvalue sources) have the copying forms' effect for every element
// type of this system and leave the source unchanged.
class PropertyData {
public:
    using Index = std::uint64_t;
    using Word = std::uint64_t;

    PropertyData() = default;
    PropertyData(const PropertyData&) = delete;
    PropertyData& operator=(const PropertyData&) = delete;
    virtual ~PropertyData();

    virtual void reserve(Index n) = 0;
    // New elements take the default value; shrinking drops the tail.
    virtual void resize(Index n) = 0;
    virtual void pushBackDefault() = 0;
    virtual void clear() = 0;
    virtual void shrinkToFit() = 0;
    virtual Index size() const = 0;
    virtual Index capacity() const = 0;
    virtual std::type_index elementType() const = 0;
    // Same implementation and default value; no elements, or a copy of every element.
    virtual std::unique_ptr<PropertyData> createEmpty() const = 0;
    virtual std::unique_ptr<PropertyData> clone() const = 0;
    virtual void swapElements(Index i, Index j) = 0;
    virtual void copyElement(const PropertyData& source, Index from, Index to) = 0;
    virtual void copyElement(Index from, Index to) = 0;
    virtual void moveElement(PropertyData&& source, Index from, Index to) = 0;
    virtual void moveElement(Index from, Index to) = 0;
    virtual void erase(Index index) = 0;
    virtual void setDefault(Index index) = 0;
    virtual void reverse(Index first, Index last) = 0;
    // The element at middle becomes the element at first.
    virtual void rotate(Index first, Index last, Index middle) = 0;
    // Source element first + i, selected by bit i, goes to to + i (scattered) or to the next of
    // to, to + 1, ... (packed, unless every bit is set). Reads happen as if before any write.
    virtual void copySelected(const PropertyData& source, Index first, const Word* mask, Index n, Index to,
                              bool packed) = 0;
    virtual void copyRange(const PropertyData& source, Index first, Index last, Index to) = 0;
    virtual void copySelected(Index first, const Word* mask, Index n, Index to, bool packed) = 0;
    virtual void copyRange(Index first, Index last, Index to) = 0;
    virtual void eraseSelected(Index first, const Word* mask, Index n) = 0;
    virtual void eraseRange(Index first, Index last) = 0;
    virtual void setDefaultSelected(Index first, const Word* mask, Index n) = 0;
    virtual void setDefaultRange(Index first, Index last) = 0;
    virtual void pushBackFrom(const PropertyData& source, Index index) = 0;
    // Inserts before position; the source element is read before anything moves.
    virtual void insertFrom(const PropertyData& source, Index index, Index position) = 0;
    virtual void pushBackFrom(PropertyData&& source, Index index) = 0;
    virtual void insertFrom(PropertyData&& source, Index index, Index position) = 0;
    virtual void moveSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index to, bool packed) = 0;
    virtual void moveRange(PropertyData&& source, Index first, Index last, Index to) = 0;
    virtual void appendSelected(PropertyData&& source, Index first, const Word* mask, Index n) = 0;
    virtual void appendRange(PropertyData&& source, Index first, Index last) = 0;
    virtual void insertSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index position) = 0;
    virtual void insertRange(PropertyData&& source, Index first, Index last, Index position) = 0;
    virtual void appendSelected(const PropertyData& source, Index first, const Word* mask, Index n) = 0;
    virtual void appendRange(const PropertyData& source, Index first, Index last) = 0;
    // Insertions before position insert the source values as they were before the call, also when
    // the source is this property and its range lies at or straddles the position.
    virtual void insertSelected(const PropertyData& source, Index first, const Word* mask, Index n, Index position) = 0;
    virtual void insertRange(const PropertyData& source, Index first, Index last, Index position) = 0;
};

} // namespace util::poly2d
