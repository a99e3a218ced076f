#include "util/meshops/SteepestFace.h"

#include <cmath>

namespace util {

void getSteepestFaceDirection(const Matrix<float>& m, const Mesh::PolygonList& faces, double& angle,
                              Vector3<double>& direction) {
    angle = 0.0;
    direction = {0.0, 0.0, 0.0};
    const Matrix<float> cofactors = m.cofactorMatrix();
    for (const Mesh::Polygon& f : faces) {
        Vector3<float> placed = cofactors.transformDirection(f.normal);
        placed.normalize();
        const Vector3<double> n(placed.x, placed.y, placed.z);
        const double o = std::sqrt(n.x * n.x + n.z * n.z);
        Vector3<double> d(0.0, 0.0, 1.0);
        // A face without a horizontal direction is level: 90 degrees from any horizontal, exactly
        // (the chord formula rounds pi / 2 to either side of 90, which would give level faces a
        // slope of about 1e-14 and a direction).
        double v = 90.0;
        if (o >= static_cast<double>(8e-4f)) {
            d = Vector3<double>(n.x / o, 0.0, n.z / o);
            v = Vector3<double>::angle(n, d) * 57.29577951308232;
        }
        if (v > 90.0) {
            d = -d;
            v = 180.0 - v;
        }
        const double slope = 90.0 - v;
        if (slope > angle) {
            angle = slope;
            direction = d;
        }
    }
}

} // namespace util
