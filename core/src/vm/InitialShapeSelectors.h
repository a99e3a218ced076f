#pragma once

#include "rules/LBC.h"

class Processor;
class Shape;

// The component selectors of the initial shape's faces and edges (street sides) for one rule
// prefix, made on first use by the derivation context with the prefix's streetWidth function.
// The split subsystem fills in the selection.
class InitialShapeSelectors {
public:
    InitialShapeSelectors(const Shape& rootShape, Processor& processor, const LBC::RuleMethod& streetWidthMethod);
    InitialShapeSelectors(const InitialShapeSelectors&) = delete;
    InitialShapeSelectors& operator=(const InitialShapeSelectors&) = delete;
    virtual ~InitialShapeSelectors();

protected:
    const Shape& rootShape;
    const LBC::RuleMethod& streetWidthMethod;
};
