#pragma once

#include "util/poly2d/property/PropertyData.h"

namespace util::poly2d {

// The property operations written once over the storage of Derived, which holds elements of type
// Element with a default value and provides (for this class only):
//   Index count() const; Index room() const;            // size and capacity in elements
//   void reserveFor(Index n); void clearAll(); void shrink();
//   void resizeTo(Index n);                              // new elements take the default
//   void pushBack(Element value);
//   Element at(Index i) const; void put(Index i, Element value); Element fallbackValue() const;
//   void fillRange(Index first, Index last);             // with the default
//   void reverseRange(Index first, Index last); void rotateRange(Index first, Index last, Index middle);
//   std::unique_ptr<Derived> copy() const;
//   static void copyBlock(Derived& target, Index to, const Derived& source, Index from, Index count);
// where copyBlock is right for any overlap, also within one array. The definitions are in
// PropertyDataArrayOps.h, instantiated beside each Derived.
template <class Derived, typename Element> class PropertyDataArray : public PropertyData {
public:
    void reserve(Index n) final;
    void resize(Index n) final;
    void pushBackDefault() final;
    void clear() final;
    void shrinkToFit() final;
    Index size() const final;
    Index capacity() const final;
    std::type_index elementType() const final;
    std::unique_ptr<PropertyData> createEmpty() const final;
    std::unique_ptr<PropertyData> clone() const final;
    void swapElements(Index i, Index j) final;
    void copyElement(const PropertyData& source, Index from, Index to) final;
    void copyElement(Index from, Index to) final;
    void moveElement(PropertyData&& source, Index from, Index to) final;
    void moveElement(Index from, Index to) final;
    void erase(Index index) final;
    void setDefault(Index index) final;
    void reverse(Index first, Index last) final;
    void rotate(Index first, Index last, Index middle) final;
    void copySelected(const PropertyData& source, Index first, const Word* mask, Index n, Index to, bool packed) final;
    void copyRange(const PropertyData& source, Index first, Index last, Index to) final;
    void copySelected(Index first, const Word* mask, Index n, Index to, bool packed) final;
    void copyRange(Index first, Index last, Index to) final;
    void eraseSelected(Index first, const Word* mask, Index n) final;
    void eraseRange(Index first, Index last) final;
    void setDefaultSelected(Index first, const Word* mask, Index n) final;
    void setDefaultRange(Index first, Index last) final;
    void pushBackFrom(const PropertyData& source, Index index) final;
    void insertFrom(const PropertyData& source, Index index, Index position) final;
    void pushBackFrom(PropertyData&& source, Index index) final;
    void insertFrom(PropertyData&& source, Index index, Index position) final;
    void moveSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index to, bool packed) final;
    void moveRange(PropertyData&& source, Index first, Index last, Index to) final;
    void appendSelected(PropertyData&& source, Index first, const Word* mask, Index n) final;
    void appendRange(PropertyData&& source, Index first, Index last) final;
    void insertSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index position) final;
    void insertRange(PropertyData&& source, Index first, Index last, Index position) final;
    void appendSelected(const PropertyData& source, Index first, const Word* mask, Index n) final;
    void appendRange(const PropertyData& source, Index first, Index last) final;
    void insertSelected(const PropertyData& source, Index first, const Word* mask, Index n, Index position) final;
    void insertRange(const PropertyData& source, Index first, Index last, Index position) final;

private:
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    static const Derived& of(const PropertyData& source) { return static_cast<const Derived&>(source); }
    // Size grows by k; the elements [position, old size) move up by k.
    void openGap(Index position, Index k);
};

} // namespace util::poly2d
