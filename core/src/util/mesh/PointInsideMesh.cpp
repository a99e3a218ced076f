// Inside test of a point against a closed triangle mesh by ray parity.
#include "util/mesh/PointInsideMesh.h"

#include "util/mesh/GeometricPrimitives.h"

#include <cmath>
#include <set>

namespace util {

bool isPointInsideMesh(const Vector3<float>& point, const std::vector<Vector3<float>>& positions,
                       const std::vector<std::uint32_t>& triangleIndices) {
    const Vector3<float> directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::set<long> quanta;
    // The first direction with an even count settles the answer, so later rays are cast only while
    // the point still looks inside. No hits count as even: an empty triangle list gives false.
    for (const Vector3<float>& d : directions) {
        quanta.clear();
        for (std::size_t i = 0; i + 2 < triangleIndices.size(); i += 3) {
            float t = 0.f, u = 0.f, v = 0.f;
            // Hits at 0.5 and 0.5002 give 625 and 625.25, both rounded to 625, and so enter the
            // set once.
            if (intersectRayTriangle(point, d, positions[triangleIndices[i]], positions[triangleIndices[i + 1]],
                                     positions[triangleIndices[i + 2]], t, u, v) &&
                t > 0.f)
                quanta.insert(std::lrintf(t / 0.0008f));
        }
        if (quanta.size() % 2 == 0)
            return false;
    }
    return true;
}

} // namespace util
