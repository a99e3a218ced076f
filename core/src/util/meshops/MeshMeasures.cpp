// Areas, the rectangle test and the transformed bounding box of a mesh.
#include "util/mesh/Mesh.h"

#include <cmath>

namespace util {

// Measures faces by projecting them onto a coordinate plane, and builds the mesh area and
// rectangle test from stored faces, normals and the hole table. getArea relies on each face's
// stored normal being current and of unit length, since computeFaceArea divides by one of its
// components. The bounding box depends on the vertices alone.
double Mesh::computeFaceArea(const VertexList& vertices, const Polygon& polygon, const Vector3<float>& normal) {
    const std::size_t n = polygon.vertexIndices.size();
    if (n == 0)
        return 0.0;
    // Shoelace sum in the plane of the normal's dominant axis, scaled back by that component.
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    int dominant;
    if (ax > ay)
        dominant = ax > az ? 0 : 2;
    else
        dominant = ay > az ? 1 : 2;
    // The two remaining axes in cyclic order, so y as the dominant axis projects onto z and x.
    const int axisA = dominant == 0 ? 1 : (dominant == 1 ? 2 : 0);
    const int axisB = dominant == 0 ? 2 : (dominant == 1 ? 0 : 1);
    // Projection shrinks the area by this component: a unit square tilted by 45 degrees projects
    // to about 0.707, and dividing by 0.707 restores 1. Choosing the largest component keeps the
    // divisor away from zero.
    const double divisor = normal[dominant];

    // Two extra entries repeat the first corners, so the sum can read i - 1 and i + 1 without
    // wrapping.
    std::vector<double> a(n + 2), b(n + 2);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3<float>& p = vertices[polygon.vertexIndices[i]];
        a[i] = p[axisA];
        b[i] = p[axisB];
    }
    a[n] = a[0];
    b[n] = b[0];
    a[n + 1] = a[1 % n];
    b[n + 1] = b[1 % n];
    double s = 0.0;
    for (std::size_t i = 1; i <= n; ++i)
        s += a[i] * (b[i + 1] - b[i - 1]);
    // The absolute value makes the result independent of winding and of the normal's sign.
    return std::fabs(s / 2.0 / divisor);
}

double Mesh::getArea() const {
    double area = 0.0;
    for (const Polygon& f : faces)
        area += computeFaceArea(vertices, f, f.normal);
    // Every hole was counted once and must also come off its outer face.
    std::size_t i = 0;
    while (i < holes.size()) {
        ++i;
        // An outer face of 10 with a hole of 2 sums to 12 above; taking off 4 leaves the 8 that is
        // really covered.
        for (; i < holes.size() && holes[i] != HOLE_END; ++i)
            if (holes[i] < faces.size())
                area -= 2.0 * computeFaceArea(vertices, faces[holes[i]], faces[holes[i]].normal);
        ++i;
    }
    return area;
}

bool Mesh::isFaceRectangular(std::uint32_t face, double toleranceDegrees) const {
    const float tolerance = static_cast<float>(toleranceDegrees) * 0.017453292f;
    const Polygon& f = faces[face];
    if (f.vertexIndices.size() != 4)
        return false;
    if (getFaceHoleCount(face) > 0)
        return false;
    for (std::size_t c = 0; c < 4; ++c) {
        const Vector3<float>& prev = vertices[f.vertexIndices[(c + 3) % 4]];
        const Vector3<float>& cur = vertices[f.vertexIndices[c]];
        const Vector3<float>& next = vertices[f.vertexIndices[(c + 1) % 4]];
        Vector3<float> in = cur - prev;
        Vector3<float> out = next - cur;
        in.normalize();
        out.normalize();
        // This is the turn from one edge to the next, so a right angle must appear at each of the
        // four corners.
        float angle = Vector3<float>::angle(in, out);
        float deviation = static_cast<float>(std::fabs(static_cast<double>(angle) - 1.5707963267948966));
        if (deviation > tolerance)
            return false;
    }
    return true;
}

AABB<float> Mesh::getTransformedBoundingBox(const Matrix<float>& m) const {
    AABB<float> box;
    // Transforming each vertex, not the corners of an existing box, keeps the result tight under
    // rotation.
    for (const Vector3<float>& v : vertices)
        box.add(m.transformPoint(v));
    return box;
}

} // namespace util
