#pragma once

#include "util/math/Matrix.h"

#include <array>
#include <cstdint>

class Shape;

// The coordinate systems of a derivation and the moves of a shape's scope within them: object
// space, the shape's pivot space, its scope space and world space (object space placed by the
// initial shape's origin). Matrices are single precision; world offsets are added and
// subtracted in double.
namespace values {

enum CoordSystem : std::int32_t { OBJECT = 0, PIVOT = 1, SCOPE = 2, WORLD = 3 };
enum CoordMode : std::int32_t { ABS = 0, REL = 1 };

// Where object space sits in the world: the initial shape's origin position and the rotation of
// its origin orientation.
struct WorldPlacement {
    std::array<double, 3> origin{0.0, 0.0, 0.0};
    util::Matrix<float> rotation;
};

using Triple = std::array<double, 3>;

// A point given in `from` in the system `to`; (0, 0, 0) for a system outside 0 to 3.
Triple convertPosition(const Shape& shape, const WorldPlacement& world, std::int32_t from, std::int32_t to,
                       const Triple& p);
// Angles (degrees) given in `from` as angles in `to`; (0, 0, 0) for a system outside 0 to 3.
Triple convertOrientation(const Shape& shape, const WorldPlacement& world, std::int32_t from, std::int32_t to,
                          const Triple& angles);
// "rotate": sets the scope rotation; other mode or system numbers change nothing.
void rotateInSystem(Shape& shape, const WorldPlacement& world, std::int32_t mode, std::int32_t system,
                    const Triple& angles);
// "translate": sets the scope translation; other mode or system numbers change nothing.
void translateInSystem(Shape& shape, const WorldPlacement& world, std::int32_t mode, std::int32_t system,
                       const Triple& v);

} // namespace values
