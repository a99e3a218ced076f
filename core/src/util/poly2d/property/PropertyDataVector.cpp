#include "util/poly2d/property/PropertyDataVector.h"

#include "util/math/Vector.h"
#include "util/poly2d/graph/EdgeGraph.h"
#include "util/poly2d/graph/InputSpaceVertices.h"
#include "util/poly2d/multipolygon/MultiPolygonVertexIdentifier.h"
#include "util/poly2d/property/SelectionMask.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace util::poly2d {

namespace {

// Elements are plain values: every block copy is a memmove, right for any overlap.
template <typename T> void moveBlock(T* target, const T* source, std::uint64_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count != 0 && target != source)
        std::memmove(static_cast<void*>(target), static_cast<const void*>(source), count * sizeof(T));
}

} // namespace

template <typename T> PropertyDataVector<T>::PropertyDataVector(const T& defaultValue) : fallback(defaultValue) {}

template <typename T> void PropertyDataVector<T>::reserve(Index n) {
    items.reserve(static_cast<std::size_t>(n));
}
template <typename T> void PropertyDataVector<T>::resize(Index n) {
    items.resize(static_cast<std::size_t>(n), fallback);
}
template <typename T> void PropertyDataVector<T>::pushBackDefault() {
    items.push_back(fallback);
}
template <typename T> void PropertyDataVector<T>::clear() {
    items.clear();
}
template <typename T> void PropertyDataVector<T>::shrinkToFit() {}
template <typename T> PropertyData::Index PropertyDataVector<T>::size() const {
    return items.size();
}
template <typename T> PropertyData::Index PropertyDataVector<T>::capacity() const {
    return items.capacity();
}
template <typename T> std::type_index PropertyDataVector<T>::elementType() const {
    return typeid(T);
}

template <typename T> std::unique_ptr<PropertyData> PropertyDataVector<T>::createEmpty() const {
    return std::make_unique<PropertyDataVector<T>>(fallback);
}

template <typename T> std::unique_ptr<PropertyData> PropertyDataVector<T>::clone() const {
    auto copy = std::make_unique<PropertyDataVector<T>>(fallback);
    copy->items.reserve(items.size());
    copy->items.assign(items.begin(), items.end());
    return copy;
}

template <typename T> void PropertyDataVector<T>::swapElements(Index i, Index j) {
    std::swap(items[i], items[j]);
}

template <typename T> void PropertyDataVector<T>::copyElement(const PropertyData& source, Index from, Index to) {
    items[to] = static_cast<const PropertyDataVector&>(source).items[from];
}
template <typename T> void PropertyDataVector<T>::copyElement(Index from, Index to) {
    items[to] = items[from];
}
template <typename T> void PropertyDataVector<T>::moveElement(PropertyData&& source, Index from, Index to) {
    copyElement(source, from, to);
}
template <typename T> void PropertyDataVector<T>::moveElement(Index from, Index to) {
    copyElement(from, to);
}

template <typename T> void PropertyDataVector<T>::erase(Index index) {
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}
template <typename T> void PropertyDataVector<T>::setDefault(Index index) {
    items[index] = fallback;
}

template <typename T> void PropertyDataVector<T>::reverse(Index first, Index last) {
    std::reverse(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last));
}

template <typename T> void PropertyDataVector<T>::rotate(Index first, Index last, Index middle) {
    if (middle == first || middle == last)
        return;
    std::rotate(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(middle),
                items.begin() + static_cast<std::ptrdiff_t>(last));
}

template <typename T>
void PropertyDataVector<T>::copySelected(const PropertyData& source, Index first, const Word* mask, Index n, Index to,
                                         bool packed) {
    if (n == 0)
        return;
    const SelectionMask selection{mask, n};
    const T* from = static_cast<const PropertyDataVector&>(source).items.data();
    copySelectedRuns(
        selection, first, to, packed, &source == this,
        [&](Index t, Index at, Index count) { moveBlock(items.data() + t, from + at, count); },
        [&](Index selected) {
            std::vector<T> gathered;
            gathered.reserve(static_cast<std::size_t>(selected));
            selection.forEachRun(
                [&](Index p, Index q) { gathered.insert(gathered.end(), from + first + p, from + first + q); });
            moveBlock(items.data() + to, gathered.data(), selected);
        });
}

template <typename T>
void PropertyDataVector<T>::copyRange(const PropertyData& source, Index first, Index last, Index to) {
    if (last <= first)
        return;
    moveBlock(items.data() + to, static_cast<const PropertyDataVector&>(source).items.data() + first, last - first);
}

template <typename T>
void PropertyDataVector<T>::copySelected(Index first, const Word* mask, Index n, Index to, bool packed) {
    copySelected(*this, first, mask, n, to, packed);
}
template <typename T> void PropertyDataVector<T>::copyRange(Index first, Index last, Index to) {
    copyRange(*this, first, last, to);
}

template <typename T> void PropertyDataVector<T>::eraseSelected(Index first, const Word* mask, Index n) {
    const SelectionMask selection{mask, n};
    const Index start = selection.nextSelected(0);
    if (start == SelectionMask::NONE)
        return;
    T* base = items.data() + first;
    // Each unselected run between two selected runs moves down to the write position.
    Index removed = 0;
    Index write = start;
    Index previousEnd = SelectionMask::NONE;
    selection.forEachRun([&](Index p, Index q) {
        if (previousEnd != SelectionMask::NONE) {
            moveBlock(base + write, base + previousEnd, p - previousEnd);
            write += p - previousEnd;
        }
        removed += q - p;
        previousEnd = q;
    });
    const Index tail = items.size() - (first + previousEnd);
    moveBlock(base + write, base + previousEnd, tail);
    items.resize(items.size() - static_cast<std::size_t>(removed));
}

template <typename T> void PropertyDataVector<T>::eraseRange(Index first, Index last) {
    if (last <= first)
        return;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last));
}

template <typename T> void PropertyDataVector<T>::setDefaultSelected(Index first, const Word* mask, Index n) {
    if (n == 0)
        return;
    SelectionMask{mask, n}.forEachRun([&](Index p, Index q) {
        std::fill(items.begin() + static_cast<std::ptrdiff_t>(first + p),
                  items.begin() + static_cast<std::ptrdiff_t>(first + q), fallback);
    });
}

template <typename T> void PropertyDataVector<T>::setDefaultRange(Index first, Index last) {
    if (last <= first)
        return;
    std::fill(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last),
              fallback);
}

template <typename T> void PropertyDataVector<T>::pushBackFrom(const PropertyData& source, Index index) {
    const T value = static_cast<const PropertyDataVector&>(source).items[index];
    items.push_back(value);
}

template <typename T> void PropertyDataVector<T>::insertFrom(const PropertyData& source, Index index, Index position) {
    const T value = static_cast<const PropertyDataVector&>(source).items[index];
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), value);
}

template <typename T> void PropertyDataVector<T>::pushBackFrom(PropertyData&& source, Index index) {
    pushBackFrom(static_cast<const PropertyData&>(source), index);
}
template <typename T> void PropertyDataVector<T>::insertFrom(PropertyData&& source, Index index, Index position) {
    insertFrom(static_cast<const PropertyData&>(source), index, position);
}
template <typename T>
void PropertyDataVector<T>::moveSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index to,
                                         bool packed) {
    copySelected(static_cast<const PropertyData&>(source), first, mask, n, to, packed);
}
template <typename T> void PropertyDataVector<T>::moveRange(PropertyData&& source, Index first, Index last, Index to) {
    copyRange(static_cast<const PropertyData&>(source), first, last, to);
}
template <typename T>
void PropertyDataVector<T>::appendSelected(PropertyData&& source, Index first, const Word* mask, Index n) {
    appendSelected(static_cast<const PropertyData&>(source), first, mask, n);
}
template <typename T> void PropertyDataVector<T>::appendRange(PropertyData&& source, Index first, Index last) {
    appendRange(static_cast<const PropertyData&>(source), first, last);
}
template <typename T>
void PropertyDataVector<T>::insertSelected(PropertyData&& source, Index first, const Word* mask, Index n,
                                           Index position) {
    insertSelected(static_cast<const PropertyData&>(source), first, mask, n, position);
}
template <typename T>
void PropertyDataVector<T>::insertRange(PropertyData&& source, Index first, Index last, Index position) {
    insertRange(static_cast<const PropertyData&>(source), first, last, position);
}

template <typename T>
void PropertyDataVector<T>::appendSelected(const PropertyData& source, Index first, const Word* mask, Index n) {
    if (n == 0)
        return;
    const SelectionMask selection{mask, n};
    const Index selected = selection.count();
    if (selected == 0)
        return;
    const auto& from = static_cast<const PropertyDataVector&>(source).items;
    Index write = items.size();
    // One allocation for the final size; the source (possibly this array) is read afterwards.
    items.resize(items.size() + static_cast<std::size_t>(selected));
    selection.forEachRun([&](Index p, Index q) {
        if (q - p == 1)
            items[write] = from[first + p];
        else
            moveBlock(items.data() + write, from.data() + first + p, q - p);
        write += q - p;
    });
}

template <typename T> void PropertyDataVector<T>::appendRange(const PropertyData& source, Index first, Index last) {
    if (last <= first)
        return;
    const auto& from = static_cast<const PropertyDataVector&>(source).items;
    const Index write = items.size();
    items.resize(items.size() + static_cast<std::size_t>(last - first));
    moveBlock(items.data() + write, from.data() + first, last - first);
}

template <typename T> void PropertyDataVector<T>::openGap(Index position, Index k) {
    const Index old = items.size();
    items.resize(static_cast<std::size_t>(old + k));
    moveBlock(items.data() + position + k, items.data() + position, old - position);
}

template <typename T>
void PropertyDataVector<T>::insertSelected(const PropertyData& source, Index first, const Word* mask, Index n,
                                           Index position) {
    if (n == 0)
        return;
    const auto& from = static_cast<const PropertyDataVector&>(source).items;
    insertSelectedRuns(
        SelectionMask{mask, n}, first, position, &source == this, [&](Index p, Index k) { openGap(p, k); },
        [&](Index to, Index at, Index count) { moveBlock(items.data() + to, from.data() + at, count); });
}

template <typename T>
void PropertyDataVector<T>::insertRange(const PropertyData& source, Index first, Index last, Index position) {
    const auto& from = static_cast<const PropertyDataVector&>(source).items;
    insertRangeRuns(
        first, last, position, &source == this, [&](Index p, Index k) { openGap(p, k); },
        [&](Index to, Index at, Index count) { moveBlock(items.data() + to, from.data() + at, count); });
}

template class PropertyDataVector<Vector2<float>>;
template class PropertyDataVector<Vector3<float>>;
template class PropertyDataVector<Vector2<double>>;
template class PropertyDataVector<unsigned int>;
template class PropertyDataVector<MultiPolygonVertexIdentifier>;
template class PropertyDataVector<InputSpaceVertices::InterpolatedVertexDesc>;
template class PropertyDataVector<EdgeGraph::PointConnectivity>;
template class PropertyDataVector<EdgeGraph::HalfEdgeConnectivity>;

} // namespace util::poly2d
