/*
 * Unpacks a public shape view into the plain values that the ShapeUtilsValues functions work on.
 * The transform and bounding box calls gather a ShapePlacement, while the rule text calls take a
 * RuleOf and return an empty string when the context has no compiled rules. Both routes start at
 * ShapeImpl::of, so a view that the core did not make raises std::invalid_argument.
 */
#include "core/moxx/shapeview/ShapeImpl.h"
#include "moxx/ShapeUtils.h"
#include "shape/Shape.h"
#include "values/OperandStack.h"
#include "vm/DerivationContext.h"
#include "vm/ShapePlacement.h"

// The shape forms of the shape utilities: they read the view's shape record, derivation context
// and compiled rule, and hand them to the value forms.

ShapePlacement placementOf(const Shape& shape, const DerivationContext& context) {
    // The origin values come from the context and are common to the whole derivation; the scope,
    // pivot and geometry belong to this one shape.
    ShapePlacement placement;
    placement.originPosition = {context.initialShapeOrigin[0], context.initialShapeOrigin[1],
                                context.initialShapeOrigin[2]};
    placement.originOrientation = {context.initialShapeRotation[0], context.initialShapeRotation[1],
                                   context.initialShapeRotation[2]};
    placement.originRotation = context.initialShapeRotationMatrix;
    placement.scopeSize = shape.scopeSize;
    placement.scopeTranslation = shape.scopeTranslation;
    placement.scopeRotation = shape.scopeRotation;
    placement.pivotPosition = shape.pivotPosition;
    placement.pivotOrientation = shape.pivotOrientation;
    placement.geometry = shape.geometry;
    return placement;
}

namespace {

ShapePlacement placementOf(const moxx::Shape& view) {
    const ShapeImpl& impl = ShapeImpl::of(view);
    // The one-argument overload hides the global one from ordinary lookup here; the call still
    // finds it through its argument types, which are global classes.
    return placementOf(impl.getCoreShape(), impl.getDerivationContext());
}

// The compiled rule and the rule index of a view; the rule stays shared while the caller runs.
struct RuleOf {
    explicit RuleOf(const moxx::Shape& view) {
        const ShapeImpl& impl = ShapeImpl::of(view);
        lbc = impl.getDerivationContext().lbc;
        shape = &impl.getCoreShape();
    }
    // A shared owner, empty when the context has no compiled rules, so callers test it before use.
    std::shared_ptr<LBC> lbc;
    // Borrowed from the view, which must outlive this object.
    const Shape* shape;
};

} // namespace

namespace moxx::ShapeUtils {

// Inside this namespace Shape means the public moxx::Shape, not the core record used further up.
void getGeometryToWorldTrafo(const Shape& shape, std::vector<double>& out) {
    ShapeUtilsValues::getGeometryToWorldTrafo(placementOf(shape), out);
}

void getPivotToWorldTrafo(const Shape& shape, std::vector<double>& out) {
    ShapeUtilsValues::getPivotToWorldTrafo(placementOf(shape), out);
}

void getObjectToWorldTrafo(const Shape& shape, std::vector<double>& out) {
    ShapeUtilsValues::getObjectToWorldTrafo(placementOf(shape), out);
}

void getBoundingBoxWorld(const Shape& shape, std::vector<double>& out) {
    ShapeUtilsValues::getBoundingBoxWorld(placementOf(shape), out);
}

std::wstring getRuleName(const Shape& shape) {
    const RuleOf rule(shape);
    return rule.lbc ? ShapeUtilsValues::getRuleName(*rule.lbc, rule.shape->ruleIndex) : std::wstring();
}

std::wstring getStyledRuleName(const Shape& shape) {
    const RuleOf rule(shape);
    return rule.lbc ? ShapeUtilsValues::getStyledRuleName(*rule.lbc, rule.shape->ruleIndex) : std::wstring();
}

std::wstring getRuleParameters(const Shape& shape) {
    const RuleOf rule(shape);
    return rule.lbc ? ShapeUtilsValues::getRuleParameters(*rule.lbc, rule.shape->ruleIndex) : std::wstring();
}

std::wstring getStyledRuleSignature(const Shape& shape) {
    const RuleOf rule(shape);
    return rule.lbc ? ShapeUtilsValues::getStyledRuleSignature(*rule.lbc, rule.shape->ruleIndex) : std::wstring();
}

std::wstring getRuleArguments(const Shape& shape) {
    const RuleOf rule(shape);
    // Null both without compiled rules and when the index leads to no rule method.
    const ::LBC::RuleMethod* method = rule.lbc ? ruleMethodOf(*rule.lbc, rule.shape->ruleIndex) : nullptr;
    // The stored arguments are turned into an operand stack first, and the method's
    // localElementKinds tell the formatter how to read them.
    return method != nullptr ? formatRuleArguments(rule.shape->ruleArguments.toStack(), method->localElementKinds)
                             : std::wstring();
}

} // namespace moxx::ShapeUtils
