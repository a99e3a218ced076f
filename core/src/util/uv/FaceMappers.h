#pragma once

#include "util/math/Vector.h"

#include <vector>

namespace util {

// Carries a point of a face's texture plane (x = u, z = -v) to the face's surface in 3D, lifted by
// an offset: straight up along y, or along the interpolated vertex normal when the face has
// normals. Corners are given in face order, all in double.
class Mapper {
public:
    struct Corner {
        Vector2<double> point;
        Vector3<double> position;
        Vector3<double> normal; // read only when the mapper was built with normals
    };

    virtual ~Mapper();
    // False when the point cannot be carried (degenerate face, no solution, vanishing normal).
    virtual bool map(float x, float z, double offset, Vector3<float>& out) const = 0;

protected:
    Mapper(const std::vector<Corner>& corners, bool withNormals);
    // Adds the offset along y, or along the unit blend of the normals (scaled by `sign`); false
    // when the blend vanishes.
    bool lift(Vector3<double> position, const Vector3<double>& normalBlend, double offset, double sign,
              Vector3<float>& out) const;

    std::vector<Vector2<double>> points;
    std::vector<Vector3<double>> positions;
    std::vector<Vector3<double>> normals; // empty without normals
};

// A triangle: barycentric weights from the doubled signed areas.
class BarycentricMapper : public Mapper {
public:
    BarycentricMapper(const std::vector<Corner>& corners, bool withNormals);
    bool map(float x, float z, double offset, Vector3<float>& out) const override;

private:
    double doubledArea;
};

// A quadrilateral: the point's bilinear parameters (s along corner 0 -> 1, t along 0 -> 3) solved
// from the quadratic of the quad's corners; the root taken follows the face's orientation.
class BilinearMapper : public Mapper {
public:
    BilinearMapper(const std::vector<Corner>& corners, bool withNormals, bool counterClockwise);
    bool map(float x, float z, double offset, Vector3<float>& out) const override;

private:
    double ex, ez, fx, fz, gx, gz, k2, c;
    bool counterClockwise;
};

} // namespace util
