#pragma once

#include "util/math/Vector.h"

#include <limits>

namespace util {

// Axis-aligned box: minimum x, y, z, then maximum x, y, z. A default box is empty (minimum at
// the largest value, maximum at its negative), the identity of growing.
template <typename T> struct AABB {
    Vector3<T> min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    Vector3<T> max{-std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(), -std::numeric_limits<T>::max()};

    // Grows the box by a point; a NaN coordinate leaves its axis as it was.
    void add(const Vector3<T>& p) {
        for (int a = 0; a < 3; ++a) {
            if (min[a] > p[a])
                min[a] = p[a];
            if (p[a] > max[a])
                max[a] = p[a];
        }
    }
    void add(const AABB& b) {
        for (int a = 0; a < 3; ++a) {
            if (min[a] > b.min[a])
                min[a] = b.min[a];
            if (b.max[a] > max[a])
                max[a] = b.max[a];
        }
    }
};

} // namespace util
