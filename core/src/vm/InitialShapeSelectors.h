#pragma once

#include "rules/LBC.h"
#include "util/RuntimeErrorST.h"
#include "util/math/Vector.h"

#include <cstdint>

class Processor;
class Shape;

// The component selectors of the initial shape's faces and edges (street sides) for one rule
// prefix, made on first use by the derivation context with the prefix's streetWidth function.
// The street edge classification is not built yet: an initial shape with street information
// cannot answer street selectors, and asking ends the run (never a fallback answer).
class InitialShapeSelectors {
public:
    InitialShapeSelectors(const Shape& rootShape, Processor& processor, const LBC::RuleMethod& streetWidthMethod);
    InitialShapeSelectors(const InitialShapeSelectors&) = delete;
    InitialShapeSelectors& operator=(const InitialShapeSelectors&) = delete;
    virtual ~InitialShapeSelectors();

    // Whether a normal (object coordinates) faces the street side of a street selector code
    // (1 streetSide ... 7 street$side, the Comp value minus 40). Throws
    // StreetSelectorsUnavailable for every code.
    bool matches(std::int32_t code, const util::Vector3<float>& normal) const;

protected:
    const Shape& rootShape;
    const LBC::RuleMethod& streetWidthMethod;
};

// Thrown by InitialShapeSelectors::matches; the text is "street selectors are not available yet
// (selector <Comp value>)." and the component selectors put the rule name in front of it.
class StreetSelectorsUnavailable : public util::RuntimeErrorST {
public:
    explicit StreetSelectorsUnavailable(std::int32_t selector);
    std::int32_t selector;
};
