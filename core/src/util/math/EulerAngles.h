#pragma once

#include "util/math/Vector.h"

namespace util {

// Five equivalent angle triples are tried, in order: (a, b, c), (a + 180, 180 - b, c + 180),
// (a - 180, -180 - b, c - 180), (a - 360, b, c), (a, b, c - 360), each angle wrapped once into
// -180 ... 180. The triple with the most angles of magnitude below 1e-8 wins, the earlier one on
// a tie, so plain angles come back merely wrapped.
Vector3<float> normalizeEulerAngles(const Vector3<float>& angles);
Vector3<double> normalizeEulerAngles(const Vector3<double>& angles);

// Angles (degrees) of the rotation whose columns are the three axes, read off directly and not
// normalised. nearGimbalLock reports |z.z| < 1e-4.
Vector3<float> axesToEulerAnglesUnchecked(const Vector3<float>& x, const Vector3<float>& y, const Vector3<float>& z,
                                          bool& nearGimbalLock);

// Angles (degrees) of the rotation whose columns are the three axes. Near gimbal lock, when the
// direct angles rebuild the axes badly (summed error above 0.1), the axes are turned by 0.1
// degrees about each axis and read again; the angles that rebuild the axes better are kept.
Vector3<float> axesToEulerAngles(const Vector3<float>& x, const Vector3<float>& y, const Vector3<float>& z);

} // namespace util
