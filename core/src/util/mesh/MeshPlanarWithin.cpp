/*
 * Tests whether the face normals of a mesh stay within an angle of their average, which is handed
 * back too; hole faces count with their normals flipped.
 */
#include "util/mesh/Mesh.h"

#include <cmath>

namespace util {

bool Mesh::isPlanarWithin(float degrees, Vector3<float>& average) const {
    Vector3<float> sum(0.f, 0.f, 0.f);
    for (std::uint32_t f = 0; f < faces.size(); ++f)
        sum += isHoleFace(f) ? -faces[f].normal : faces[f].normal;
    const float length = sum.length();
    average = length > 1e-25f ? sum * (1.f / length) : Vector3<float>(0.f, 1.f, 0.f);
    const float limit = std::cos(degrees * 0.017453292f);
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const Vector3<float> n = isHoleFace(f) ? -faces[f].normal : faces[f].normal;
        // The absolute value lets a face pointing the opposite way pass as well.
        if (std::fabs(n.x * average.x + n.y * average.y + n.z * average.z) < limit)
            return false;
    }
    return true;
}

} // namespace util
