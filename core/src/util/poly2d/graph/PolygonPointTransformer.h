#pragma once

#include "util/math/Vector.h"

#include <cstdint>

namespace util::poly2d {

class MultiPolygon;

// Maps the vertices of one multipolygon into the graph's plane. Transformers live on the stack
// and are never deleted through this interface.
class PolygonPointTransformer {
public:
    virtual void setPolygon(const MultiPolygon& multiPolygon) = 0;
    virtual Vector2<double> transform(std::uint32_t vertex) const = 0;

protected:
    ~PolygonPointTransformer() = default;
};

} // namespace util::poly2d
