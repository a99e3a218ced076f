#pragma once

#include "util/math/Matrix.h"
#include "util/math/Vector.h"
#include "util/poly2d/multipolygon/MultiPolygon.h"

#include <memory>
#include <string>

class Shape;
namespace util {
class Mesh;
class Material;
} // namespace util

namespace splitarea {

// Key ids of the corner data that rides along with the 2D positions.
constexpr std::int32_t POINT_KEY = 30000;
constexpr std::int32_t NORMAL_KEY = 30001;
constexpr std::int32_t FIRST_UV_KEY = 30002;

// The shape's faces flattened into a plane that contains the axis, one multipolygon per face
// that is not a hole (its holes as hole rings), with the direction of the axis in that plane and
// the rotation back into scope space. Faces move apart by tau when tau > 0. False with a message.
bool buildSplitSpaceMultiPolygons(const Shape& shape, int axis, double tau, util::poly2d::MultiPolygonList& out,
                                  util::Vector2<double>& direction, util::Matrix<float>& backRotation,
                                  std::wstring& message);

// A mesh named "from splitArea" over the multipolygons' 3D corners, with their normals and
// texture coordinates, cleaned of small faces and short edges; null when nothing is left.
std::unique_ptr<util::Mesh> meshFromMultiPolygons(const util::poly2d::MultiPolygonList& list,
                                                  const util::Material& material);

} // namespace splitarea
