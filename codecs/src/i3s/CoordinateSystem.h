#pragma once

#include "mox/Callbacks.h"

#include <array>
#include <cmath>
#include <string>

namespace i3s {

using Vec3 = std::array<double, 3>;
// (x, y, z, w)
using Quaternion = std::array<double, 4>;

// The frame of a scene layer: world positions (x east, y up, z south) to the scene's
// coordinates, normals, radii and box orientations, and the scene's spatial reference.
class CoordinateSystem {
public:
    virtual ~CoordinateSystem() = default;
    virtual Vec3 toOutput(const Vec3& p) = 0;
    virtual double scaleRadius(const Vec3& p, double length) = 0;
    // d is a unit world direction at p, g = toOutput(p).
    virtual Vec3 toOutputNormal(const Vec3& d, const Vec3& p, const Vec3& g) = 0;
    virtual std::wstring getCode() const = 0;
    virtual std::wstring getAuthority() const = 0;
    virtual std::string getUnit() const = 0;
    virtual std::string getNormalReferenceFrame() const = 0;
    virtual Quaternion getLocalRotation(const Vec3& p) = 0;
};

// The frame the host's georeference gives through lumoGetCoord: a projected system (local
// scene) or WGS 84 longitude, latitude and height (global scene).
class I3SCoordSys final : public CoordinateSystem {
public:
    I3SCoordSys(mox::Callbacks* callbacks, bool local, std::wstring code, std::wstring authority);

    Vec3 toOutput(const Vec3& p) override;
    double scaleRadius(const Vec3& p, double length) override;
    Vec3 toOutputNormal(const Vec3& d, const Vec3& p, const Vec3& g) override;
    std::wstring getCode() const override;
    std::wstring getAuthority() const override;
    std::string getUnit() const override;
    std::string getNormalReferenceFrame() const override;
    Quaternion getLocalRotation(const Vec3& p) override;

    bool isLocal() const { return local; }
    double getUnitScale() const { return unitScale; }

private:
    double query(mox::Callbacks::CoordSelector selector, const Vec3& p) const;
    void ensureUnitScale(const Vec3& p);

    mox::Callbacks* callbacks;
    bool local;
    std::wstring code;
    std::wstring authority;
    double unitScale = 0.0;
    // The cosine of the latest reference latitude of toOutputNormal: a node's normals share it.
    double cosineLatitude = std::nan("");
    double cosine = 0.0;
};

// Divides v by its length when that exceeds the single-precision 1e-25; otherwise v becomes
// (0, 1, 0) and the result is false.
bool normalizeWithFallback(Vec3& v);
// The rotation whose matrix has the columns k0, k1, k2; three of the four branches give the
// negated quaternion (the same rotation).
Quaternion quaternionFromAxes(const Vec3& k0, const Vec3& k1, const Vec3& k2);
// The Hamilton product p (x) q.
Quaternion hamilton(const Quaternion& p, const Quaternion& q);

} // namespace i3s
