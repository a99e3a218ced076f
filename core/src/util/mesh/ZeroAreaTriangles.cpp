#include "util/mesh/ZeroAreaTriangles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace util {

namespace {

// The squares' comparison below decides only where it is this far (relative) from a tie: their
// rounding is a few units in the last place of a double, far inside it.
constexpr double SQUARES_MARGIN = 1e-9;

} // namespace

void ZeroAreaTest::reset() {
    low = high = Vector3<double>();
    largestCoordinate = 0.0;
    empty = true;
    toleranceKnown = false;
}

void ZeroAreaTest::add(const Vector3<float>& corner) {
    toleranceKnown = false;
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

double ZeroAreaTest::faceTolerance() const {
    if (!toleranceKnown) {
        tolerance = heightTolerance();
        toleranceKnown = true;
    }
    return tolerance;
}

bool ZeroAreaTest::isZeroArea(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c) const {
    // In double, exactly collinear float corners leave at most a rounding residue far below the
    // tolerance (none at all when they differ in few bits, as on an axis-aligned face).
    const Vector3<double> ab(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    const Vector3<double> ac(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    const Vector3<double> bc = ac - ab;
    const double areaSquared = Vector3<double>::cross(ab, ac).lengthSquared();
    const double longestSquared = std::max({ab.lengthSquared(), ac.lengthSquared(), bc.lengthSquared()});
    const double height = faceTolerance();
    // The height over the longest side, without dividing by a side that may be 0. Squared, as
    // most triangles are decided, without a root; near a tie (or with a value not finite) the
    // lengths decide as they always did.
    const double bound = height * height * longestSquared;
    if (areaSquared > bound * (1.0 + SQUARES_MARGIN))
        return false;
    if (areaSquared < bound * (1.0 - SQUARES_MARGIN))
        return true;
    return std::sqrt(areaSquared) <= height * std::sqrt(longestSquared);
}

} // namespace util
