#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>

namespace util {
class TrimPlane;
template <typename T> class Matrix;
} // namespace util

// A shape's trim planes: one immutable array shared by every copy of the shape. Shapes are
// copied several times on their way through a rule run, and a copied list would cost an
// allocation and a count per plane each time; a change makes a new array instead.
//
// The planes may also come from a source that makes them when they are first read: most pieces
// of a component split are never trimmed, and their planes cost more than the rest of the piece.
class TrimPlaneList {
public:
    using TrimPlanePtr = std::shared_ptr<const util::TrimPlane>;
    class Source;

    TrimPlaneList() = default;
    // Takes the first count planes of an array its maker filled and no longer changes.
    TrimPlaneList(std::shared_ptr<const TrimPlanePtr[]> planes, std::size_t count);
    TrimPlaneList(std::initializer_list<TrimPlanePtr> planes);
    explicit TrimPlaneList(std::shared_ptr<Source> source);

    // Reading makes pending planes first (push_back too); clear, movedBy and knownEmpty do not.
    bool empty() const { return made().count == 0; }
    std::size_t size() const { return made().count; }
    const TrimPlanePtr& operator[](std::size_t i) const { return made().planes[i]; }
    const TrimPlanePtr* begin() const { return made().planes.get(); }
    const TrimPlanePtr* end() const { return begin() + size(); }
    // True only when there are surely no planes; pending ones stay pending.
    bool knownEmpty() const { return !source && count == 0; }

    void clear();
    // Copies the planes into a new array one longer; other holders keep the old one.
    void push_back(TrimPlanePtr plane);
    // Every plane moved by t. Pending planes are moved once made, after the moves made on them
    // before: each move is applied in turn, as it would have been to planes made at once.
    TrimPlaneList movedBy(const util::Matrix<float>& t) const;

private:
    const TrimPlaneList& made() const { return source ? madeBySource() : *this; }
    const TrimPlaneList& madeBySource() const;

    std::shared_ptr<const TrimPlanePtr[]> planes;
    std::size_t count = 0;
    std::shared_ptr<Source> source;
};
