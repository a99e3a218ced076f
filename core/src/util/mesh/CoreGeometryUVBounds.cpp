/*
 * Folds each mesh's texture-coordinate range into the caller's; a mesh that leaves lo and hi at
 * their start values changes neither bound.
 */
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <limits>

void CoreGeometry::getUVBounds(std::size_t set, int axis, float& minimum, float& maximum) const {
    for (const auto& mesh : meshes) {
        float lo = std::numeric_limits<float>::max();
        float hi = -std::numeric_limits<float>::max();
        mesh->getUVBounds(set, axis, lo, hi);
        minimum = std::min(minimum, lo);
        maximum = std::max(maximum, hi);
    }
}
