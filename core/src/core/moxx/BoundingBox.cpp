/*
 * Holds a three-axis box whose empty state has min at DBL_MAX and max at -DBL_MAX, so min exceeds
 * max on each axis.
 */
#include "moxx/BoundingBox.h"

#include <cfloat>

namespace moxx {

BoundingBox::BoundingBox() : min(3, DBL_MAX), max(3, -DBL_MAX) {}

BoundingBox::BoundingBox(const BoundingBox& other) : min(other.min), max(other.max) {}

BoundingBox& BoundingBox::operator=(const BoundingBox& other) {
    min = other.min;
    max = other.max;
    return *this;
}

BoundingBox::~BoundingBox() = default;

void BoundingBox::reset() {
    min.assign(3, DBL_MAX);
    max.assign(3, -DBL_MAX);
}

} // namespace moxx
