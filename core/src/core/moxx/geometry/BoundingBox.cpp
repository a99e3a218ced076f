/*
 * Keeps an axis-aligned box as two three-element vectors, its low and high corners, which grows as
 * points or other boxes are added. An empty box has the corners inverted, min at DBL_MAX and max
 * at -DBL_MAX, so the first point added becomes both corners and merging an empty box changes
 * nothing. isModified tests for exactly that state, and size, center and diameter are meaningful
 * only once it returns true.
 */
#include "moxx/BoundingBox.h"

#include <cfloat>
#include <cmath>

namespace moxx {

BoundingBox::BoundingBox() : min(3, DBL_MAX), max(3, -DBL_MAX) {}

// Both vectors must hold three values, since the other methods index 0 to 2 without a check.
BoundingBox::BoundingBox(const std::vector<double>& min, const std::vector<double>& max) : min(min), max(max) {}

BoundingBox::BoundingBox(const double* min, const double* max) : min(min, min + 3), max(max, max + 3) {}

BoundingBox::BoundingBox(const BoundingBox& other) = default;

BoundingBox& BoundingBox::operator=(const BoundingBox& other) = default;

BoundingBox::~BoundingBox() = default;

void BoundingBox::reset() {
    for (double& v : min)
        v = DBL_MAX;
    for (double& v : max)
        v = -DBL_MAX;
}

void BoundingBox::add(const BoundingBox& other) {
    for (int a = 0; a < 3; ++a) {
        min[a] = std::fmin(min[a], other.min[a]);
        max[a] = std::fmax(max[a], other.max[a]);
    }
}

void BoundingBox::add(const double& x, const double& y, const double& z) {
    const double p[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves its
        // axis unchanged.
        min[a] = std::fmin(min[a], p[a]);
        max[a] = std::fmax(max[a], p[a]);
    }
}

void BoundingBox::translate(const std::vector<double>& v) {
    for (int a = 0; a < 3; ++a) {
        min[a] += v[a];
        max[a] += v[a];
    }
}

std::vector<double> BoundingBox::getMinMax() const {
    return {min[0], min[1], min[2], max[0], max[1], max[2]};
}

std::vector<double> BoundingBox::getCenter() const {
    // Half the extent is added to min: an axis from 2 to 6 gives 2 + 4 * 0.5 = 4.
    return {min[0] + (max[0] - min[0]) * 0.5, min[1] + (max[1] - min[1]) * 0.5, min[2] + (max[2] - min[2]) * 0.5};
}

std::vector<double> BoundingBox::getCenterBottom() const {
    return {min[0] + (max[0] - min[0]) * 0.5, min[1], min[2] + (max[2] - min[2]) * 0.5};
}

void BoundingBox::getSize(std::vector<double>& size) const {
    size = {max[0] - min[0], max[1] - min[1], max[2] - min[2]};
}

double BoundingBox::getDiameter() const {
    double s = 0.0;
    for (int a = 0; a < 3; ++a)
        s += (max[a] - min[a]) * (max[a] - min[a]);
    return std::sqrt(s);
}

bool BoundingBox::isModified() const {
    for (double v : min)
        if (!(v == DBL_MAX))
            return true;
    for (double v : max)
        if (!(v == -DBL_MAX))
            return true;
    return false;
}

} // namespace moxx
