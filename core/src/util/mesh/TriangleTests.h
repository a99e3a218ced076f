#pragma once

// Point, ray and triangle tests of the occlusion queries, also used by mesh cutting and point
// location. Floats throughout, with the tolerances fixed below.
#include "util/math/Vector.h"

#include <cstdint>
#include <vector>

namespace util {

// Parity of the six axis rays (+x, -x, +y, -y, +z, -z): inside only when every ray crosses the
// mesh an odd number of times. Hits are counted by their distance quantised to 0.0008, so a ray
// through a shared edge or vertex counts once; the first even ray ends the test.
bool isPointInsideMesh(const Vector3<float>& point, const std::vector<Vector3<float>>& positions,
                       const std::vector<std::uint32_t>& indices);

// Moller's division-free triangle-triangle test; corner distances below 1e-7 to the other plane
// count as 0, and two coplanar triangles go to the coplanar test.
bool trianglesIntersect(const Vector3<float>& v0, const Vector3<float>& v1, const Vector3<float>& v2,
                        const Vector3<float>& u0, const Vector3<float>& u1, const Vector3<float>& u2);
// Both triangles lie in the plane of normal n: projected on the coordinate plane that drops n's
// largest component, any edge pair crossing, or either first corner inside the other triangle.
bool coplanarTrianglesIntersect(const Vector3<float>& n, const Vector3<float>& v0, const Vector3<float>& v1,
                                const Vector3<float>& v2, const Vector3<float>& u0, const Vector3<float>& u1,
                                const Vector3<float>& u2);

} // namespace util
