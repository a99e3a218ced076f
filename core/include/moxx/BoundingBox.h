#pragma once

#include "mox/API.h"

#include <vector>

namespace moxx {

// Axis-aligned box of the extension API as its minimum and maximum corner (three doubles each).
// A new or reset box is empty (minimum at DBL_MAX, maximum at -DBL_MAX), the identity of `add`.
// Growing ignores NaN on either side: a NaN entry is replaced, a NaN value leaves the entry.
// Copies own their corners: changing one box never changes another.
class MOX_CORE_API BoundingBox {
public:
    BoundingBox();
    // Copies both lists, whatever their length.
    BoundingBox(const std::vector<double>& min, const std::vector<double>& max);
    // Three values from each array.
    BoundingBox(const double* min, const double* max);
    BoundingBox(const BoundingBox& other);
    BoundingBox& operator=(const BoundingBox& other);
    virtual ~BoundingBox();

    void reset();
    void add(const BoundingBox& other);
    void add(const double& x, const double& y, const double& z);
    void translate(const std::vector<double>& v);

    const std::vector<double>& getMin() const { return min; }
    const std::vector<double>& getMax() const { return max; }
    std::vector<double>& getMin() { return min; }
    std::vector<double>& getMax() { return max; }
    // min x, y, z, max x, y, z.
    std::vector<double> getMinMax() const;
    std::vector<double> getCenter() const;
    // Centre in x and z, minimum in y.
    std::vector<double> getCenterBottom() const;
    void getSize(std::vector<double>& size) const;
    double getDiameter() const;
    // False only while the box is exactly empty.
    bool isModified() const;

private:
    std::vector<double> min;
    std::vector<double> max;
};

} // namespace moxx
