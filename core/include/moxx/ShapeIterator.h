#pragma once

#include "mox/API.h"

#include <memory>

namespace moxx {

class Shape;

// Hands out the shapes of one initial shape one by one, in an order fixed when the iterator is
// made. Each call returns a new view; an empty pointer marks the end, and keeps doing so.
class MOX_CORE_API ShapeIterator {
public:
    ShapeIterator();
    ShapeIterator(const ShapeIterator&);
    ShapeIterator& operator=(const ShapeIterator&);
    virtual std::shared_ptr<Shape> getNext() = 0;
    virtual ~ShapeIterator();
};

} // namespace moxx
