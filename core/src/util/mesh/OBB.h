#pragma once

// Header-only so that the codecs library can instantiate it too.
#include "util/math/Vector.h"

namespace util {

// A convex body as the GJK distance search sees it: its farthest point in a direction and a
// point inside it.
template <typename S> class GJKConvex {
public:
    virtual ~GJKConvex() = default;
    virtual Vector3<S> support(const Vector3<S>& direction) const = 0;
    virtual Vector3<S> getCenter() const = 0;
};

// An oriented box: three orthonormal axes, the half lengths along them and the centre.
template <typename S> class OBB : public GJKConvex<S> {
public:
    Vector3<S> axis0{1, 0, 0};
    Vector3<S> axis1{0, 1, 0};
    Vector3<S> axis2{0, 0, 1};
    Vector3<S> halfSize{0, 0, 0};
    Vector3<S> center{0, 0, 0};

    // The corner farthest in the direction (ties on an axis take the positive side).
    Vector3<S> support(const Vector3<S>& direction) const override {
        const S s0 = dot(axis0, direction) >= 0 ? 1 : -1;
        const S s1 = dot(axis1, direction) >= 0 ? 1 : -1;
        const S s2 = dot(axis2, direction) >= 0 ? 1 : -1;
        Vector3<S> p = center;
        for (int i = 0; i < 3; ++i)
            p[i] += s0 * halfSize.x * axis0[i] + s1 * halfSize.y * axis1[i] + s2 * halfSize.z * axis2[i];
        return p;
    }
    Vector3<S> getCenter() const override { return center; }

private:
    static S dot(const Vector3<S>& a, const Vector3<S>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
};

} // namespace util
