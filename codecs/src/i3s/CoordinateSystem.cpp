/*
 * Turns world positions, directions and lengths into a scene's coordinates by asking the host's
 * georeference point by point, and builds box orientations from the same answers. A local scene
 * gets projected x and y plus a height times one cached factor; a global scene gets longitude,
 * latitude and the unchanged height. Conversions are not free of side effects: the unit scale is
 * measured on first need, and toOutputNormal keeps the cosine of the latest latitude. The
 * quaternion helpers at the end serve getLocalRotation.
 */
#include "i3s/CoordinateSystem.h"

#include <cmath>

namespace i3s {

namespace {

// Single-precision constants as the float values widened to double.
constexpr double NORMALIZE_LIMIT = static_cast<double>(1e-25f);
constexpr double DEG_TO_RAD = 0.01745329238474369;
constexpr double HALF_SQRT2 = 0.70710678118;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

} // namespace

I3SCoordSys::I3SCoordSys(mox::Callbacks* callbacks, bool local, std::wstring code, std::wstring authority)
    : callbacks(callbacks), local(local), code(std::move(code)), authority(std::move(authority)) {}

double I3SCoordSys::query(mox::Callbacks::CoordSelector selector, const Vec3& p) const {
    return callbacks->lumoGetCoord(0, selector, p[0], p[1], p[2], nullptr);
}

void I3SCoordSys::ensureUnitScale(const Vec3& p) {
    // Zero marks a scale not measured yet. It is how far projected x moves for one world unit east
    // at the position first asked about, and later positions reuse it: a step from 500000 to
    // 500003.28 gives 3.28.
    if (unitScale != 0.0)
        return;
    unitScale = query(mox::Callbacks::COORD_PROJECTED_X, add(p, {1, 0, 0})) -
                query(mox::Callbacks::COORD_PROJECTED_X, p);
}

Vec3 I3SCoordSys::toOutput(const Vec3& p) {
    if (!local)
        return {query(mox::Callbacks::COORD_LONGITUDE, p), query(mox::Callbacks::COORD_LATITUDE, p), p[1]};
    const double x = query(mox::Callbacks::COORD_PROJECTED_X, p);
    const double y = query(mox::Callbacks::COORD_PROJECTED_Y, p);
    ensureUnitScale(p);
    return {x, y, p[1] * unitScale};
}

double I3SCoordSys::scaleRadius(const Vec3& p, double length) {
    ensureUnitScale(p);
    return length * unitScale;
}

Vec3 I3SCoordSys::toOutputNormal(const Vec3& d, const Vec3& p, const Vec3& g) {
    // World z points south, so north is -z: d = (0, 0, -1) becomes (0, 1, 0).
    const Vec3 flat{d[0], -d[2], d[1]};
    if (local)
        return flat;
    const double horizontal = 1.0 - d[1] * d[1];
    // Within about 0.57 degrees of the vertical the direction snaps to straight up or down.
    if (horizontal < 1e-4)
        return {0.0, 0.0, d[1] > 0 ? 1.0 : -1.0};
    const Vec3 e = add(p, d);
    const double lon = query(mox::Callbacks::COORD_LONGITUDE, e);
    const double lat = query(mox::Callbacks::COORD_LATITUDE, e);
    // The cached latitude starts as NaN, which equals nothing, so the negated comparison also
    // computes the cosine on the first call.
    if (!(g[1] == cosineLatitude)) {
        cosineLatitude = g[1];
        cosine = std::cos(g[1] * M_PI / 180.0);
    }
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it counts half
    // a degree of latitude.
    const double east = cosine * (lon - g[0]);
    const double north = lat - g[1];
    const double squared = north * north + east * east;
    // A displacement the georeference cannot resolve leaves no horizontal direction to scale.
    if (squared == 0.0)
        return flat;
    // Scales the displacement in degrees to the horizontal length of d, so the result stays a unit
    // vector: d[1] = 0.8 leaves 0.36, and (east, north) comes out 0.6 long.
    const double f = std::sqrt(horizontal / squared);
    const Vec3 result{f * east, f * north, d[1]};
    if (!std::isfinite(result[0]) || !std::isfinite(result[1]))
        return flat;
    return result;
}

std::wstring I3SCoordSys::getCode() const {
    return local ? code : L"4326";
}

std::wstring I3SCoordSys::getAuthority() const {
    return local ? authority : L"EPSG";
}

std::string I3SCoordSys::getUnit() const {
    if (!local)
        return "meter";
    const double a = query(mox::Callbacks::COORD_PROJECTED_X, {0, 0, 0});
    const double b = query(mox::Callbacks::COORD_PROJECTED_X, {1, 0, 0});
    return std::fabs(b - a - 1.0) < 0.1 ? "meter" : "feet";
}

std::string I3SCoordSys::getNormalReferenceFrame() const {
    return local ? "vertex-reference-frame" : "east-north-up";
}

Quaternion I3SCoordSys::getLocalRotation(const Vec3& p) {
    // A quarter turn about x, which takes y up to z up as the flat normal does.
    if (local)
        return {HALF_SQRT2, 0.0, 0.0, HALF_SQRT2};
    const Vec3 a = toOutput(add(p, {1, 0, 0}));
    const Vec3 b = toOutput(add(p, {-1, 0, 0}));
    Vec3 u{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    normalizeWithFallback(u);
    // Both sample points share p's height, so u is horizontal and v completes a right-handed
    // frame. For u = (1, 0, 0), v is (0, -1, 0), south, and q1 is (0.7071, 0, 0, 0.7071).
    Vec3 v = cross(u, {0, 0, 1});
    normalizeWithFallback(v);
    const Quaternion q1 = quaternionFromAxes(u, {0, 0, 1}, v);
    const Vec3 g = toOutput(p);
    const double lambda = g[0] * DEG_TO_RAD;
    const double phi = g[1] * DEG_TO_RAD;
    const Vec3 east{-std::sin(lambda), std::cos(lambda), 0.0};
    const Vec3 up{std::cos(lambda) * std::cos(phi), std::sin(lambda) * std::cos(phi), std::sin(phi)};
    const Vec3 north = cross(up, east);
    const Quaternion q2 = quaternionFromAxes(east, north, up);
    // The right factor acts first: q1 takes world axes to east, north and up, then q2 takes those
    // to earth-centred axes.
    return hamilton(q2, q1);
}

bool normalizeWithFallback(Vec3& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A NaN length fails this comparison too and takes the fallback.
    if (length > NORMALIZE_LIMIT) {
        for (double& c : v)
            c /= length;
        return true;
    }
    v = {0.0, 1.0, 0.0};
    return false;
}

Quaternion quaternionFromAxes(const Vec3& k0, const Vec3& k1, const Vec3& k2) {
    // R(row, column): the columns are k0, k1, k2.
    const double r00 = k0[0], r10 = k0[1], r20 = k0[2];
    const double r01 = k1[0], r11 = k1[1], r21 = k1[2];
    const double r02 = k2[0], r12 = k2[1], r22 = k2[2];
    const double t = r00 + r11 + r22;
    // The branch follows the trace or the largest diagonal entry, which for a rotation matrix
    // keeps s at 2 or more, so no division is by a value near zero.
    if (t > 0) {
        const double s = 2.0 * std::sqrt(t + 1.0);
        return {(r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, s / 4.0};
    }
    if (r00 > r11 && r00 > r22) {
        const double s = 2.0 * std::sqrt(1.0 + r00 - r11 - r22);
        return {-s / 4.0, -(r01 + r10) / s, -(r02 + r20) / s, (r12 - r21) / s};
    }
    if (r11 > r22) {
        const double s = 2.0 * std::sqrt(1.0 + r11 - r00 - r22);
        return {-(r01 + r10) / s, -s / 4.0, -(r12 + r21) / s, (r20 - r02) / s};
    }
    const double s = 2.0 * std::sqrt(1.0 + r22 - r00 - r11);
    return {-(r02 + r20) / s, -(r12 + r21) / s, -s / 4.0, (r01 - r10) / s};
}

Quaternion hamilton(const Quaternion& p, const Quaternion& q) {
    const double px = p[0], py = p[1], pz = p[2], pw = p[3];
    const double qx = q[0], qy = q[1], qz = q[2], qw = q[3];
    return {pw * qx + px * qw + py * qz - pz * qy, pw * qy - px * qz + py * qw + pz * qx,
            pw * qz + px * qy - py * qx + pz * qw, pw * qw - px * qx - py * qy - pz * qz};
}

} // namespace i3s
