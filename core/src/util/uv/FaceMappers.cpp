// Texture-plane points to face surfaces: barycentric for triangles, inverse bilinear for quads.
#include "util/uv/FaceMappers.h"

#include <cmath>

namespace util {

namespace {

// Below DEGENERATE a doubled area, a normal's length or the linear coefficient k1 is not divided
// by and the point is refused; below LINEAR_LIMIT the quadratic coefficient k2 counts as 0.
constexpr double DEGENERATE = 1e-25;
constexpr double LINEAR_LIMIT = 1e-6;

double cross(double ax, double az, double bx, double bz) {
    return ax * bz - az * bx;
}

Vector3<float> toFloat(const Vector3<double>& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

} // namespace

Mapper::~Mapper() = default;

Mapper::Mapper(const std::vector<Corner>& corners, bool withNormals) {
    for (const Corner& corner : corners) {
        points.push_back(corner.point);
        positions.push_back(corner.position);
        if (withNormals)
            normals.push_back(corner.normal);
    }
}

// The blend may have any length, since it is divided by its own length here. A caller whose
// weights carry a negative common factor passes sign -1, so that the offset still goes to the side
// of the vertex normals.
bool Mapper::lift(Vector3<double> position, const Vector3<double>& normalBlend, double offset, double sign,
                  Vector3<float>& out) const {
    if (normals.empty()) {
        position.y += offset;
    } else {
        const double length = normalBlend.length();
        if (length < DEGENERATE)
            return false;
        position += normalBlend * (offset * sign / length);
    }
    out = toFloat(position);
    return true;
}

BarycentricMapper::BarycentricMapper(const std::vector<Corner>& corners, bool withNormals)
    : Mapper(corners, withNormals), doubledArea(0.0) {
    // Shoelace sum, positive for counter-clockwise corners in (x, z): (0, 0), (1, 0), (0, 1) give
    // 1.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector2<double>& a = points[i];
        const Vector2<double>& b = points[(i + 1) % points.size()];
        doubledArea += a.x * b.y - b.x * a.y;
    }
}

bool BarycentricMapper::map(float x, float z, double offset, Vector3<float>& out) const {
    if (std::fabs(doubledArea) < DEGENERATE)
        return false;
    const double qx = x, qz = z;
    const Vector2<double>& p0 = points[0];
    const Vector2<double>& p1 = points[1];
    const Vector2<double>& p2 = points[2];
    // Each weight is the doubled area of the triangle that the point forms with the opposite edge.
    // For the corners (0, 0), (1, 0), (0, 1) and the point (0.25, 0.25) they are 0.5, 0.25 and
    // 0.25. Taking w2 as the remainder makes the sum match doubledArea, by which the position is
    // divided; a point outside gets a negative weight and is extrapolated.
    const double w0 = cross(p1.x - qx, p1.y - qz, p2.x - qx, p2.y - qz);
    const double w1 = cross(p2.x - qx, p2.y - qz, p0.x - qx, p0.y - qz);
    const double w2 = doubledArea - w0 - w1;
    const Vector3<double> position = (positions[0] * w0 + positions[1] * w1 + positions[2] * w2) * (1.0 / doubledArea);
    Vector3<double> blend;
    if (!normals.empty())
        blend = normals[0] * w0 + normals[1] * w1 + normals[2] * w2;
    return lift(position, blend, offset, doubledArea < 0.0 ? -1.0 : 1.0, out);
}

BilinearMapper::BilinearMapper(const std::vector<Corner>& corners, bool withNormals, bool counterClockwise)
    : Mapper(corners, withNormals), counterClockwise(counterClockwise) {
    const Vector2<double>& p0 = points[0];
    const Vector2<double>& p1 = points[1];
    const Vector2<double>& p2 = points[2];
    const Vector2<double>& p3 = points[3];
    // The quad is p0 + e * s + f * t + g * (s * t); g is 0 for a parallelogram. Four corners are
    // required.
    ex = p1.x - p0.x;
    ez = p1.y - p0.y;
    fx = p3.x - p0.x;
    fz = p3.y - p0.y;
    gx = p0.x - p1.x + p2.x - p3.x;
    gz = p0.y - p1.y + p2.y - p3.y;
    k2 = gx * fz - fx * gz;
    c = fz * ex - fx * ez;
}

bool BilinearMapper::map(float x, float z, double offset, Vector3<float>& out) const {
    const double hx = x - points[0].x;
    const double hz = z - points[0].y;
    // Eliminating s leaves k2 * t^2 + k1 * t + k0 = 0. On the unit square k2 is 0, so the point
    // (0.25, 0.5) gives k0 = -0.5, k1 = 1 and t = 0.5.
    const double k0 = hx * ez - hz * ex;
    const double k1 = hx * gz - hz * gx + c;
    double t;
    if (std::fabs(k2) < LINEAR_LIMIT) {
        if (std::fabs(k1) < DEGENERATE)
            return false;
        t = -k0 / k1;
    } else {
        const double disc = k1 * k1 - 4.0 * k2 * k0;
        if (disc < 0.0)
            return false;
        t = ((counterClockwise ? std::sqrt(disc) : -std::sqrt(disc)) - k1) / (2.0 * k2);
    }
    const double sx = gx * t + ex;
    const double sz = gz * t + ez;
    // The larger component of e + g * t is the divisor, because one of them is 0 when that edge
    // runs along an axis.
    const double s = std::fabs(sx) > std::fabs(sz) ? (hx - t * fx) / sx : (hz - t * fz) / sz;
    // Both denominators 0 (or an overflowing root) would place the vertex at NaN.
    if (!std::isfinite(s) || !std::isfinite(t))
        return false;
    const auto blend = [&](const std::vector<Vector3<double>>& v) {
        return v[0] + (v[1] - v[0]) * s + (v[3] - v[0]) * t + (v[0] - v[1] + v[2] - v[3]) * (s * t);
    };
    Vector3<double> normalBlend;
    if (!normals.empty())
        normalBlend = blend(normals);
    // The bilinear weights sum to 1 in either orientation, so the normal blend needs no sign
    // change.
    return lift(blend(positions), normalBlend, offset, 1.0, out);
}

} // namespace util
