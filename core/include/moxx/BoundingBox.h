#pragma once

#include "mox/API.h"

#include <vector>

namespace moxx {

// An axis-aligned box as its minimum and maximum corner (three doubles each). A new or reset box
// is empty: minimum +DBL_MAX and maximum -DBL_MAX on every axis, so the first point grown into it
// sets both corners.
class MOX_CORE_API BoundingBox {
public:
    BoundingBox();
    // Copies own their corners: changing one box never changes another.
    BoundingBox(const BoundingBox& other);
    BoundingBox& operator=(const BoundingBox& other);
    ~BoundingBox();

    void reset();
    const std::vector<double>& getMin() const { return min; }
    const std::vector<double>& getMax() const { return max; }
    std::vector<double>& getMin() { return min; }
    std::vector<double>& getMax() { return max; }

private:
    std::vector<double> min;
    std::vector<double> max;
};

} // namespace moxx
