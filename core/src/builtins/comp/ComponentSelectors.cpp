// Whether a single component matches a Comp selector: scope, object and world directions,
// inclination bands, extraction classes and the street sides of the initial shape.
#include "builtins/comp/Component.h"

#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "values/CallFrame.h"
#include "vm/DerivationContext.h"
#include "vm/InitialShapeSelectors.h"
#include "vm/Processor.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Strictly positive along the axis in the direction's sign and at least as large in magnitude as
// the two other components; NaN fails every comparison and so never dominates.
bool dominant(const util::Vector3<float>& v, int axis, float sign) {
    const float a = v[axis];
    if (!(sign * a > 0.f))
        return false;
    const float m = std::fabs(a);
    return m >= std::fabs(v[(axis + 1) % 3]) && m >= std::fabs(v[(axis + 2) % 3]);
}

enum Band { VERTICAL = 0, HORIZONTAL = 1, ASLANT = 2, NUTANT = 3, SIDE = 4 };

// Comparisons stay in single precision so that the limits are the table's float values.
bool inBand(float y, int band) {
    const AngleTolerances& t = getAngleTolerances();
    switch (band) {
    case VERTICAL: return std::fabs(y) <= t.c78;
    case HORIZONTAL: return std::fabs(y) > t.c11;
    case ASLANT: return t.c78 < y && y <= t.c11;
    case NUTANT: return t.c168 < y && y <= t.c101;
    default: return std::fabs(y) <= t.c11;
    }
}

// Axis and sign of the six direction selectors, in the order front, back, left, right, top,
// bottom (scope and object) or north, south, east, west, up, down (world).
constexpr int DIRECTION_AXIS[6] = {2, 2, 0, 0, 1, 1};
constexpr float DIRECTION_SIGN[6] = {1.f, -1.f, -1.f, 1.f, 1.f, -1.f};
constexpr int WORLD_AXIS[6] = {2, 2, 0, 0, 1, 1};
constexpr float WORLD_SIGN[6] = {-1.f, 1.f, 1.f, -1.f, 1.f, -1.f};

// Selectors 41 ... 47 without street information.
bool streetFallback(std::int32_t selector, const util::Vector3<float>& objectNormal) {
    switch (selector) {
    case 41: return false;
    case 42:
    case 47: return inBand(objectNormal.y, SIDE);
    default: // 43 ... 46 as object$front, back, left, right
        return dominant(objectNormal, DIRECTION_AXIS[selector - 43], DIRECTION_SIGN[selector - 43]);
    }
}

} // namespace

InitialShapeSelectors* streetSelectorsOf(Processor& processor) {
    // The rule prefix: the method name up to its first "$", empty for a name without one.
    std::wstring prefix;
    if (!processor.frameStack.empty()) {
        const std::wstring& name = processor.frameStack.back()->method->name;
        const std::size_t dollar = name.find(L'$');
        if (dollar != std::wstring::npos)
            prefix = name.substr(0, dollar);
    }
    return processor.derivationContext->getInitialShapeSelectors(processor, prefix);
}

bool SingleComponent::matches(Processor& processor, std::int32_t selector) const {
    if (selector == static_cast<std::int32_t>(Comp::all))
        return true;
    if (selector >= 1 && selector <= 6) {
        const Shape& shape = *processor.shapeStack.back();
        const int axis = DIRECTION_AXIS[selector - 1];
        const float sign = shape.scopeSize[axis] < 0.f ? -DIRECTION_SIGN[selector - 1] : DIRECTION_SIGN[selector - 1];
        return dominant(getPolygon().normal, axis, sign);
    }
    if (selector >= 7 && selector <= 11)
        return inBand(getPolygon().normal.y, selector - 7);
    if (selector >= 13 && selector <= 18)
        return (classes & (1 << (selector - 13))) != 0;
    if (selector >= 19 && selector <= 24)
        return dominant(objectNormal, DIRECTION_AXIS[selector - 19], DIRECTION_SIGN[selector - 19]);
    if (selector >= 25 && selector <= 29)
        return inBand(objectNormal.y, selector - 25);
    if (selector >= 30 && selector <= 35)
        return dominant(worldNormal, WORLD_AXIS[selector - 30], WORLD_SIGN[selector - 30]);
    if (selector >= 36 && selector <= 40)
        return inBand(worldNormal.y, selector - 36);
    if (selector >= 41 && selector <= 47) {
        InitialShapeSelectors* streets = streetSelectorsOf(processor);
        if (streets == nullptr)
            return streetFallback(selector, objectNormal);
        return streets->matches(selector - 40, objectNormal);
    }
    throw std::runtime_error("Rule '" + processor.getCurrentRuleName() + "' : unknown component selector " +
                             std::to_string(selector) + ".");
}
