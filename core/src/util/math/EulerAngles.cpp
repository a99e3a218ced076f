#include "util/math/EulerAngles.h"

#include "util/math/Matrix.h"

#include <cmath>

namespace util {

namespace {

template <typename T> T wrapOnce(T v) {
    if (v > T(180))
        v -= T(360);
    if (v < T(-180))
        v += T(360);
    return v;
}

// The candidates in order, the first with the most angles within 1e-8 of 0 after one wrap:
// (x, y, z), (x + 180, 180 - y, z + 180), (x - 180, -180 - y, z - 180), (x - 360, y, z) and
// (x, y, z - 360); the last two share two wrapped angles with the first.
template <typename T> Vector3<T> normalizeAngles(const Vector3<T>& a) {
    auto zero = [](T v) { return std::fabs(v) < static_cast<T>(1e-8f) ? 1 : 0; };
    const Vector3<T> first(wrapOnce(a.x), wrapOnce(a.y), wrapOnce(a.z));
    const int zx = zero(first.x), zy = zero(first.y), zz = zero(first.z);
    Vector3<T> best = first;
    int bestZeros = zx + zy + zz;
    // Later candidates only win with more zeros.
    auto offer = [&](const Vector3<T>& w, int zeros) {
        if (zeros > bestZeros) {
            best = w;
            bestZeros = zeros;
        }
        return bestZeros == 3;
    };
    if (bestZeros == 3)
        return best;
    for (const T turn : {T(180), T(-180)}) {
        const Vector3<T> w(wrapOnce(a.x + turn), wrapOnce(turn - a.y), wrapOnce(a.z + turn));
        if (offer(w, zero(w.x) + zero(w.y) + zero(w.z)))
            return best;
    }
    const T x = wrapOnce(a.x - T(360));
    if (offer({x, first.y, first.z}, zero(x) + zy + zz))
        return best;
    const T z = wrapOnce(a.z - T(360));
    offer({first.x, first.y, z}, zx + zy + zero(z));
    return best;
}

// atan2 where IEEE 754 fixes the result, without the library call: y = +-0 with x > 0 gives y,
// x = +-0 with y != 0 gives +-pi/2 rounded to float. Axis frames are mostly aligned, so these
// are the common cases.
float exactAtan2(float y, float x) {
    constexpr float HALF_PI = 1.57079637f;
    if (y == 0.f && x > 0.f)
        return y;
    if (x == 0.f && y > 0.f)
        return HALF_PI;
    if (x == 0.f && y < 0.f)
        return -HALF_PI;
    return std::atan2(y, x);
}

// Summed distance of the three axes from the columns of the rotation of the angles.
float rebuildError(const Vector3<float>& angles, const Vector3<float>& x, const Vector3<float>& y,
                   const Vector3<float>& z) {
    const Matrix<float> r = Matrix<float>::makeRotation(angles);
    return (x - r.transformDirection({1.f, 0.f, 0.f})).length() + (y - r.transformDirection({0.f, 1.f, 0.f})).length() +
           (z - r.transformDirection({0.f, 0.f, 1.f})).length();
}

// Whether the axes are a right-handed orthonormal frame, to within 1e-5, whose x axis keeps at
// least about 26 degrees from the z axis (|x.z| <= 0.9), away from the lock at x.z = +-1. Its
// angles then rebuild it to within about 1e-4, far below the error of 0.1 that calls for the
// retry, so that error need not be measured.
bool rebuildsClosely(const Vector3<float>& x, const Vector3<float>& y, const Vector3<float>& z) {
    constexpr float TOLERANCE = 1e-5f;
    auto unit = [](const Vector3<float>& v) { return std::fabs(v.lengthSquared() - 1.f) <= TOLERANCE; };
    auto square = [](const Vector3<float>& a, const Vector3<float>& b) {
        return std::fabs(Vector3<float>::dot(a, b)) <= TOLERANCE;
    };
    return std::fabs(x.z) <= 0.9f && unit(x) && unit(y) && unit(z) && square(x, y) && square(y, z) && square(x, z) &&
           Vector3<float>::dot(Vector3<float>::cross(x, y), z) > 0.f;
}

} // namespace

Vector3<float> normalizeEulerAngles(const Vector3<float>& angles) {
    return normalizeAngles(angles);
}

Vector3<double> normalizeEulerAngles(const Vector3<double>& angles) {
    return normalizeAngles(angles);
}

Vector3<float> axesToEulerAnglesUnchecked(const Vector3<float>& x, const Vector3<float>& y, const Vector3<float>& z,
                                          bool& nearGimbalLock) {
    const float a = exactAtan2(y.z, z.z);
    const float b = exactAtan2(-x.z, std::sqrt(x.x * x.x + x.y * x.y));
    // sin(+-0) is +-0 and cos(+-0) is 1 exactly; most frames have no turn about x.
    const float sa = a == 0.f ? a : std::sin(a), ca = a == 0.f ? 1.f : std::cos(a);
    const float c = exactAtan2(sa * z.x - ca * y.x, ca * y.y - sa * z.y);
    nearGimbalLock = std::fabs(z.z) < 1e-4f;
    return {a * 57.29578f, b * 57.29578f, c * 57.29578f};
}

Vector3<float> axesToEulerAngles(const Vector3<float>& x, const Vector3<float>& y, const Vector3<float>& z) {
    bool nearLock = false;
    Vector3<float> angles = axesToEulerAnglesUnchecked(x, y, z, nearLock);
    if (nearLock && !rebuildsClosely(x, y, z)) {
        const float e1 = rebuildError(angles, x, y, z);
        if (e1 > 0.1f) {
            const Matrix<float> turn = Matrix<float>::makeRotation(0.1f, 0.1f, 0.1f);
            bool ignored = false;
            const Vector3<float> retried = axesToEulerAnglesUnchecked(
                turn.transformDirection(x), turn.transformDirection(y), turn.transformDirection(z), ignored);
            const float e2 = rebuildError(retried, x, y, z);
            if (!(e1 < e2))
                angles = retried;
        }
    }
    return normalizeEulerAngles(angles);
}

} // namespace util
