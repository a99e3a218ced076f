#pragma once

#include "util/math/Matrix.h"
#include "util/math/Vector.h"
#include "util/mesh/CoreGeometryRef.h"

#include <cstdint>
#include <string>
#include <vector>

#include "rules/LBC.h"

class DerivationContext;
class Shape;

// What the placement functions of the shape utilities read from a shape: the initial shape's
// origin (position, orientation in degrees and its single-precision rotation), the shape's scope
// and pivot (degrees) and its geometry.
struct ShapePlacement {
    util::Vector3<double> originPosition{0.0, 0.0, 0.0};
    util::Vector3<float> originOrientation{0.f, 0.f, 0.f};
    util::Matrix<float> originRotation;
    util::Vector3<float> scopeSize{1.f, 1.f, 1.f};
    util::Vector3<float> scopeTranslation{0.f, 0.f, 0.f};
    util::Vector3<float> scopeRotation{0.f, 0.f, 0.f};
    util::Vector3<float> pivotPosition{0.f, 0.f, 0.f};
    util::Vector3<float> pivotOrientation{0.f, 0.f, 0.f};
    CoreGeometryRef geometry;
};

// The placement of a shape record derived from the given context's initial shape.
ShapePlacement placementOf(const Shape& shape, const DerivationContext& context);

// The rule name shown to rules and hosts: the text after the first "$" (the whole name without
// one), every further "$" replaced by ".".
std::wstring ruleNameFromMethodName(const std::wstring& methodName);

// The rule method of a rule index: null for an index that names no rule call (0, negative,
// beyond the constant pool, another kind).
const LBC::RuleMethod* ruleMethodOf(const LBC& lbc, std::int32_t ruleIndex);

// The value forms of the shape utilities; the moxx::Shape forms read these values from the
// shape record. Output vectors are resized and overwritten.
namespace ShapeUtilsValues {

// Geometry coordinates to world: T(origin) R(origin) * T(pivot) R(pivot) * T(scope) R(scope)
// Scale(size) * geometry-to-scope, in double; scope sizes closer to 0 than 1e-5 become +-1e-5.
void getGeometryToWorldTrafo(const ShapePlacement& shape, std::vector<double>& out);
// Pivot coordinates to world: T(origin) * A * (T(pivot) R(pivot) in single precision).
void getPivotToWorldTrafo(const ShapePlacement& shape, std::vector<double>& out);
// Initial-shape object coordinates to world: T(origin) * A.
void getObjectToWorldTrafo(const ShapePlacement& shape, std::vector<double>& out);
// Minimum x, y, z, then maximum x, y, z of every vertex in world coordinates; minimum above
// maximum without vertices.
void getBoundingBoxWorld(const ShapePlacement& shape, std::vector<double>& out);

// The names of a shape's rule method, by its rule index in the compiled rule. An index that
// names no rule call (0, negative, beyond the constant pool, another kind) gives "".
std::wstring getRuleName(const LBC& lbc, std::int32_t ruleIndex);
std::wstring getStyledRuleName(const LBC& lbc, std::int32_t ruleIndex);
std::wstring getRuleParameters(const LBC& lbc, std::int32_t ruleIndex);
std::wstring getStyledRuleSignature(const LBC& lbc, std::int32_t ruleIndex);

} // namespace ShapeUtilsValues
