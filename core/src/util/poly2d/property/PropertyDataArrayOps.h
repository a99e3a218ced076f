/*
 * Implements the type-independent property operations by reducing them to a few primitives of the
 * concrete storage class: single reads and writes, resizing, filling and block copies. Sources are
 * cast to that class without a check, so both sides must share one implementation. Erasing moves
 * kept elements down and then shrinks; appending and inserting grow first and then copy into the
 * new room. A source may be the target itself, which is why the order of reading, growing and
 * writing matters. Moving overloads forward to their copying counterparts.
 */
#pragma once

// The definitions of PropertyDataArray, included by the sources that instantiate it.

#include "util/poly2d/property/PropertyDataArray.h"
#include "util/poly2d/property/SelectionMask.h"

#include <memory>
#include <typeinfo>

namespace util::poly2d {

template <class D, typename E> void PropertyDataArray<D, E>::reserve(Index n) {
    self().reserveFor(n);
}
template <class D, typename E> void PropertyDataArray<D, E>::resize(Index n) {
    self().resizeTo(n);
}
template <class D, typename E> void PropertyDataArray<D, E>::pushBackDefault() {
    self().pushBack(self().fallbackValue());
}
template <class D, typename E> void PropertyDataArray<D, E>::clear() {
    self().clearAll();
}
template <class D, typename E> void PropertyDataArray<D, E>::shrinkToFit() {
    self().shrink();
}
template <class D, typename E> PropertyData::Index PropertyDataArray<D, E>::size() const {
    return self().count();
}
template <class D, typename E> PropertyData::Index PropertyDataArray<D, E>::capacity() const {
    return self().room();
}
template <class D, typename E> std::type_index PropertyDataArray<D, E>::elementType() const {
    return typeid(E);
}

template <class D, typename E> std::unique_ptr<PropertyData> PropertyDataArray<D, E>::createEmpty() const {
    return std::make_unique<D>(self().fallbackValue());
}
template <class D, typename E> std::unique_ptr<PropertyData> PropertyDataArray<D, E>::clone() const {
    return self().copy();
}

template <class D, typename E> void PropertyDataArray<D, E>::swapElements(Index i, Index j) {
    // Held by value, because packed bits have no element address to swap through; i equal to j
    // leaves the element as it was.
    const E first = self().at(i);
    self().put(i, self().at(j));
    self().put(j, first);
}

template <class D, typename E>
void PropertyDataArray<D, E>::copyElement(const PropertyData& source, Index from, Index to) {
    self().put(to, of(source).at(from));
}
template <class D, typename E> void PropertyDataArray<D, E>::copyElement(Index from, Index to) {
    self().put(to, self().at(from));
}
template <class D, typename E> void PropertyDataArray<D, E>::moveElement(PropertyData&& source, Index from, Index to) {
    // A named rvalue reference is an lvalue, so this reaches the copying overload and does not
    // call itself.
    copyElement(source, from, to);
}
template <class D, typename E> void PropertyDataArray<D, E>::moveElement(Index from, Index to) {
    copyElement(from, to);
}

template <class D, typename E> void PropertyDataArray<D, E>::erase(Index index) {
    eraseRange(index, index + 1);
}
template <class D, typename E> void PropertyDataArray<D, E>::setDefault(Index index) {
    self().put(index, self().fallbackValue());
}

template <class D, typename E> void PropertyDataArray<D, E>::reverse(Index first, Index last) {
    // Ranges of zero or one element need no work; adding to first avoids the unsigned wrap that
    // last - first could give.
    if (last < first + 2)
        return;
    self().reverseRange(first, last);
}

template <class D, typename E> void PropertyDataArray<D, E>::rotate(Index first, Index last, Index middle) {
    // Either end means no change: the range would turn by nothing or by its full length.
    if (middle == first || middle == last)
        return;
    self().rotateRange(first, last, middle);
}

template <class D, typename E>
void PropertyDataArray<D, E>::copySelected(const PropertyData& source, Index first, const Word* mask, Index n, Index to,
                                           bool packed) {
    if (n == 0)
        return;
    const SelectionMask selection{mask, n};
    const D& from = of(source);
    // The identity test matters because within one array a write may hit an element that is still
    // to be read.
    copySelectedRuns(
        selection, first, to, packed, &source == this,
        [&](Index t, Index at, Index count) { D::copyBlock(self(), t, from, at, count); },
        [&](Index selected) {
            // Packed within one array: gathered first, so that no read follows a write.
            D gathered(self().fallbackValue());
            // With selected runs [1, 3) and [5, 6), three slots are made: the first run fills 0
            // and 1, the second fills 2, and the final block copy puts all three at to.
            gathered.resizeTo(selected);
            Index written = 0;
            selection.forEachRun([&](Index p, Index q) {
                D::copyBlock(gathered, written, from, first + p, q - p);
                written += q - p;
            });
            D::copyBlock(self(), to, gathered, 0, selected);
        });
}

template <class D, typename E>
void PropertyDataArray<D, E>::copyRange(const PropertyData& source, Index first, Index last, Index to) {
    if (last <= first)
        return;
    D::copyBlock(self(), to, of(source), first, last - first);
}

template <class D, typename E>
void PropertyDataArray<D, E>::copySelected(Index first, const Word* mask, Index n, Index to, bool packed) {
    copySelected(*this, first, mask, n, to, packed);
}
template <class D, typename E> void PropertyDataArray<D, E>::copyRange(Index first, Index last, Index to) {
    copyRange(*this, first, last, to);
}

// Compacts in one pass, so a kept element moves at most once. Example: size 10, first 2, bits 1, 4
// and 5 set. Writing starts at 3; elements 4 and 5 move to 3 and 4; the tail, 8 and 9, moves to 5
// and 6; the size becomes 7.
template <class D, typename E> void PropertyDataArray<D, E>::eraseSelected(Index first, const Word* mask, Index n) {
    const SelectionMask selection{mask, n};
    const Index start = selection.nextSelected(0);
    if (start == SelectionMask::NONE)
        return;
    // Each unselected run between two selected runs moves down to the write position.
    Index removed = 0;
    Index write = first + start;
    Index previousEnd = SelectionMask::NONE;
    selection.forEachRun([&](Index p, Index q) {
        if (previousEnd != SelectionMask::NONE) {
            D::copyBlock(self(), write, self(), first + previousEnd, p - previousEnd);
            write += p - previousEnd;
        }
        removed += q - p;
        previousEnd = q;
    });
    const Index size = self().count();
    // The tail includes the elements past the mask, so first + previousEnd must not exceed the
    // size. It has to move before the shrink drops it.
    D::copyBlock(self(), write, self(), first + previousEnd, size - (first + previousEnd));
    self().resizeTo(size - removed);
}

template <class D, typename E> void PropertyDataArray<D, E>::eraseRange(Index first, Index last) {
    if (last <= first)
        return;
    const Index size = self().count();
    // Erasing [2, 5) from 10 elements moves 5 to 9 down to 2 to 6 and leaves 7. last must not
    // exceed the size, or size - last wraps.
    D::copyBlock(self(), first, self(), last, size - last);
    self().resizeTo(size - (last - first));
}

template <class D, typename E>
void PropertyDataArray<D, E>::setDefaultSelected(Index first, const Word* mask, Index n) {
    if (n == 0)
        return;
    SelectionMask{mask, n}.forEachRun([&](Index p, Index q) { self().fillRange(first + p, first + q); });
}

template <class D, typename E> void PropertyDataArray<D, E>::setDefaultRange(Index first, Index last) {
    if (last <= first)
        return;
    self().fillRange(first, last);
}

template <class D, typename E> void PropertyDataArray<D, E>::pushBackFrom(const PropertyData& source, Index index) {
    // Taken by value before growing, since growth may replace the storage when the source is this
    // array.
    const E value = of(source).at(index);
    self().pushBack(value);
}

template <class D, typename E>
void PropertyDataArray<D, E>::insertFrom(const PropertyData& source, Index index, Index position) {
    // Read before the gap opens: if the source is this array and index is at or after position,
    // the element moves up by one.
    const E value = of(source).at(index);
    openGap(position, 1);
    self().put(position, value);
}

template <class D, typename E> void PropertyDataArray<D, E>::pushBackFrom(PropertyData&& source, Index index) {
    pushBackFrom(static_cast<const PropertyData&>(source), index);
}
template <class D, typename E>
void PropertyDataArray<D, E>::insertFrom(PropertyData&& source, Index index, Index position) {
    insertFrom(static_cast<const PropertyData&>(source), index, position);
}
template <class D, typename E>
void PropertyDataArray<D, E>::moveSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index to,
                                           bool packed) {
    copySelected(static_cast<const PropertyData&>(source), first, mask, n, to, packed);
}
template <class D, typename E>
void PropertyDataArray<D, E>::moveRange(PropertyData&& source, Index first, Index last, Index to) {
    copyRange(static_cast<const PropertyData&>(source), first, last, to);
}
template <class D, typename E>
void PropertyDataArray<D, E>::appendSelected(PropertyData&& source, Index first, const Word* mask, Index n) {
    appendSelected(static_cast<const PropertyData&>(source), first, mask, n);
}
template <class D, typename E>
void PropertyDataArray<D, E>::appendRange(PropertyData&& source, Index first, Index last) {
    appendRange(static_cast<const PropertyData&>(source), first, last);
}
template <class D, typename E>
void PropertyDataArray<D, E>::insertSelected(PropertyData&& source, Index first, const Word* mask, Index n,
                                             Index position) {
    insertSelected(static_cast<const PropertyData&>(source), first, mask, n, position);
}
template <class D, typename E>
void PropertyDataArray<D, E>::insertRange(PropertyData&& source, Index first, Index last, Index position) {
    insertRange(static_cast<const PropertyData&>(source), first, last, position);
}

template <class D, typename E>
void PropertyDataArray<D, E>::appendSelected(const PropertyData& source, Index first, const Word* mask, Index n) {
    if (n == 0)
        return;
    const SelectionMask selection{mask, n};
    const Index selected = selection.count();
    if (selected == 0)
        return;
    const D& from = of(source);
    Index write = self().count();
    // One allocation for the final size; the source (possibly this array) is read afterwards.
    self().resizeTo(write + selected);
    // Runs land back to back from the old size on. from names the object, not its memory, so it
    // finds the current storage even if this array was just reallocated.
    selection.forEachRun([&](Index p, Index q) {
        if (q - p == 1)
            self().put(write, from.at(first + p));
        else
            D::copyBlock(self(), write, from, first + p, q - p);
        write += q - p;
    });
}

template <class D, typename E>
void PropertyDataArray<D, E>::appendRange(const PropertyData& source, Index first, Index last) {
    if (last <= first)
        return;
    const Index write = self().count();
    // The old size is saved first because it is the write position. When the source is this array,
    // its range lies below that position, so the blocks do not overlap.
    self().resizeTo(write + (last - first));
    D::copyBlock(self(), write, of(source), first, last - first);
}

// The added room takes the default, then the elements from position on move up. With size 5,
// position 2 and k 3, elements 2 to 4 go to 5 to 7, while slots 2 to 4 keep stale values until the
// caller writes them. position must not exceed the size, or old - position wraps.
template <class D, typename E> void PropertyDataArray<D, E>::openGap(Index position, Index k) {
    const Index old = self().count();
    self().resizeTo(old + k);
    D::copyBlock(self(), position + k, self(), position, old - position);
}

template <class D, typename E>
void PropertyDataArray<D, E>::insertSelected(const PropertyData& source, Index first, const Word* mask, Index n,
                                             Index position) {
    if (n == 0)
        return;
    const D& from = of(source);
    insertSelectedRuns(
        SelectionMask{mask, n}, first, position, &source == this, [&](Index p, Index k) { openGap(p, k); },
        [&](Index to, Index at, Index count) { D::copyBlock(self(), to, from, at, count); });
}

template <class D, typename E>
void PropertyDataArray<D, E>::insertRange(const PropertyData& source, Index first, Index last, Index position) {
    const D& from = of(source);
    // Inserting [1, 4) at 2 into the same array opens a gap of three that splits the source:
    // element 1 stays, while 2 and 3 are then found at 5 and 6. The identity test tells the helper
    // about this case.
    insertRangeRuns(
        first, last, position, &source == this, [&](Index p, Index k) { openGap(p, k); },
        [&](Index to, Index at, Index count) { D::copyBlock(self(), to, from, at, count); });
}

} // namespace util::poly2d
