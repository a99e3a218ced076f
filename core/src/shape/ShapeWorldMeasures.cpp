// Measures of the geometry in world orientation (the initial shape's origin rotation times the
// object frame), where vertical is y.
#include "shape/Shape.h"

#include "util/mesh/CoreGeometry.h"

#include <algorithm>
#include <limits>

using util::Matrix;
using util::Mesh;
using util::Vector3;

namespace {

Matrix<float> worldFrame(const Shape& shape, const Matrix<float>& originRotation) {
    Matrix<float> w = originRotation;
    w *= shape.getPivotScopeMatrix();
    w *= shape.geometry->getGeometryToScopeTrafo();
    return w;
}

// Points win over edges and edges over faces, so a mesh with any points is measured by those
// alone.
const Mesh::PolygonList& primaryPolygons(const Mesh& mesh) {
    return !mesh.points.empty() ? mesh.points : !mesh.edges.empty() ? mesh.edges : mesh.faces;
}

} // namespace

double Shape::getHeight(const Matrix<float>& originRotation) const {
    const Matrix<float> w = worldFrame(*this, originRotation);
    float lowest = std::numeric_limits<float>::max(), highest = -std::numeric_limits<float>::max();
    for (const auto& mesh : geometry->meshes) {
        const util::AABB<float> box = mesh->getTransformedBoundingBox(w);
        lowest = std::min(lowest, box.min.y);
        highest = std::max(highest, box.max.y);
    }
    const double height = static_cast<double>(highest) - lowest;
    // Without meshes the extremes are still inverted, highest far below lowest, and the negative
    // difference becomes 0.
    return height > 0.0 ? height : 0.0;
}

double Shape::getAngle(int selector, const Matrix<float>& originRotation) const {
    // The cofactor matrix keeps normals perpendicular to their faces under uneven scaling, but not
    // their length, hence the normalizing below.
    const Matrix<float> normals = worldFrame(*this, originRotation).cofactorMatrix();
    float bestSlope = 0.f;
    Vector3<float> bestDirection(0.f, 0.f, 0.f);
    for (const auto& mesh : geometry->meshes) {
        for (const Mesh::Polygon& polygon : primaryPolygons(*mesh)) {
            Vector3<float> n = normals.transformDirection(polygon.normal);
            const float length = n.length();
            n = length > 1e-25f ? n * (1.f / length) : Vector3<float>(0.f, 1.f, 0.f);
            Vector3<float> horizontal(n.x, 0.f, n.z);
            const float h = horizontal.length();
            // A nearly vertical normal has no reliable horizontal direction, so +z stands in; for
            // (0, 1, 0) the angle is 90 and the slope 0.
            horizontal = h < 8e-4f ? Vector3<float>(0.f, 0.f, 1.f) : horizontal * (1.f / h);
            float v = Vector3<float>::angle(n, horizontal) * 57.29577951308232f;
            if (v > 90.f) {
                horizontal = -horizontal;
                v = 180.f - v;
            }
            // The tilt of the face from level: the normal (0, 0.866, 0.5) is 60 degrees from +z,
            // giving 30. A face looking down at the same tilt gives the same value.
            const float slope = 90.f - v;
            // Of equal slopes the first one met keeps its direction, and level faces never set
            // one.
            if (slope > bestSlope) {
                bestSlope = slope;
                bestDirection = horizontal;
            }
        }
    }
    switch (selector) {
    case 0: return bestSlope;
    case 2: return 90.0 - bestSlope;
    case 1: {
        // A shape without slopes keeps the zero direction, which measures 60 degrees from -z.
        const double azimuth =
            static_cast<double>(Vector3<float>::angle({0.f, 0.f, -1.f}, bestDirection)) * 57.29577951308232;
        // The angle only covers 0 to 180, so the sign of x picks the side: +x gives 90, -x gives
        // 360 - 90 = 270.
        return bestDirection.x < 0.f ? 360.0 - azimuth : azimuth;
    }
    default: return -1.0;
    }
}
