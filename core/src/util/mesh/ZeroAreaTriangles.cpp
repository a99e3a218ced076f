#include "util/mesh/ZeroAreaTriangles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace util {

void ZeroAreaTest::reset() {
    low = high = Vector3<double>();
    largestCoordinate = 0.0;
    empty = true;
}

void ZeroAreaTest::add(const Vector3<float>& corner) {
    const Vector3<double> p(corner.x, corner.y, corner.z);
    if (empty) {
        low = high = p;
        empty = false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], p[axis]);
        high[axis] = std::max(high[axis], p[axis]);
        largestCoordinate = std::max(largestCoordinate, std::abs(p[axis]));
    }
}

double ZeroAreaTest::heightTolerance() const {
    const double size = (high - low).length();
    return std::max(ZERO_AREA_HEIGHT_OF_FACE_SIZE * size,
                    ZERO_AREA_HEIGHT_FLOAT_EPSILONS * double(FLT_EPSILON) * largestCoordinate);
}

bool ZeroAreaTest::isZeroArea(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c) const {
    // In double, exactly collinear float corners leave at most a rounding residue far below the
    // tolerance (none at all when they differ in few bits, as on an axis-aligned face).
    const Vector3<double> ab(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    const Vector3<double> ac(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    const Vector3<double> bc = ac - ab;
    const double twiceArea = Vector3<double>::cross(ab, ac).length();
    const double longestSide = std::max({ab.length(), ac.length(), bc.length()});
    // The height over the longest side, without dividing by a side that may be 0.
    return twiceArea <= heightTolerance() * longestSide;
}

} // namespace util
