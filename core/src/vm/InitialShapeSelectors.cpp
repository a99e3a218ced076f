#include "vm/InitialShapeSelectors.h"

InitialShapeSelectors::InitialShapeSelectors(const Shape& rootShape, Processor&,
                                             const LBC::RuleMethod& streetWidthMethod)
    : rootShape(rootShape), streetWidthMethod(streetWidthMethod) {}

InitialShapeSelectors::~InitialShapeSelectors() = default;
