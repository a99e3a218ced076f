#pragma once

#include "mox/API.h"

#include <memory>
#include <string>
#include <vector>

namespace moxx {

class Material;
class Shape;

// Helpers that encoders use on generated shapes. Matrices are 16 doubles in column-major order
// with the translation in elements 12 to 14.
namespace ShapeUtils {

// The functions on shapes take shapes that the core's iterators handed out (std::invalid_argument
// for any other implementation). Output vectors are resized to 16 (matrices) or 6 (box).

// Geometry coordinates to world: origin, pivot, scope with its size (kept at least 1e-5 from 0)
// and the geometry's fit into the unit scope.
MOX_CORE_API void getGeometryToWorldTrafo(const Shape& shape, std::vector<double>& out);
// Pivot coordinates to world.
MOX_CORE_API void getPivotToWorldTrafo(const Shape& shape, std::vector<double>& out);
// Initial-shape object coordinates to world.
MOX_CORE_API void getObjectToWorldTrafo(const Shape& shape, std::vector<double>& out);
// Minimum x, y, z, then maximum x, y, z of the geometry's vertices in world coordinates; minimum
// above maximum without vertices.
MOX_CORE_API void getBoundingBoxWorld(const Shape& shape, std::vector<double>& out);

// The names of the shape's rule method ("" for a shape without rule): the part after the first
// "$" with "." for every further "$"; the whole name with "." after the first "$"; the parameter
// codes "(...)"; the styled name with the codes; the argument values "(...)".
MOX_CORE_API std::wstring getRuleName(const Shape& shape);
MOX_CORE_API std::wstring getStyledRuleName(const Shape& shape);
MOX_CORE_API std::wstring getRuleParameters(const Shape& shape);
MOX_CORE_API std::wstring getStyledRuleSignature(const Shape& shape);
MOX_CORE_API std::wstring getRuleArguments(const Shape& shape);

// out = M * (in, 1) without the fourth row (no division by w).
MOX_CORE_API void transformPoint(const std::vector<double>& matrix, const double* in, double* out);

// A new material: second, with the values that first sets itself applied over it. Both must be
// materials of this library (std::bad_cast otherwise).
MOX_CORE_API std::shared_ptr<Material> combineMaterials(const Material& first, const Material& second);

} // namespace ShapeUtils
} // namespace moxx
