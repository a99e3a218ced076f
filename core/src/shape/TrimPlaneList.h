#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>

namespace util {
class TrimPlane;
}

// A shape's trim planes: one immutable array shared by every copy of the shape. Shapes are
// copied several times on their way through a rule run, and a copied list would cost an
// allocation and a count per plane each time; a change makes a new array instead.
class TrimPlaneList {
public:
    using TrimPlanePtr = std::shared_ptr<const util::TrimPlane>;

    TrimPlaneList() = default;
    // Takes the first count planes of an array its maker filled and no longer changes.
    TrimPlaneList(std::shared_ptr<const TrimPlanePtr[]> planes, std::size_t count);
    TrimPlaneList(std::initializer_list<TrimPlanePtr> planes);

    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }
    const TrimPlanePtr& operator[](std::size_t i) const { return planes[i]; }
    const TrimPlanePtr* begin() const { return planes.get(); }
    const TrimPlanePtr* end() const { return planes.get() + count; }

    void clear();
    // Copies the planes into a new array one longer; other holders keep the old one.
    void push_back(TrimPlanePtr plane);

private:
    std::shared_ptr<const TrimPlanePtr[]> planes;
    std::size_t count = 0;
};
