#include "vm/InitialShapeSelectors.h"

#include <string>

InitialShapeSelectors::InitialShapeSelectors(const Shape& rootShape, Processor&,
                                             const LBC::RuleMethod& streetWidthMethod)
    : rootShape(rootShape), streetWidthMethod(streetWidthMethod) {}

InitialShapeSelectors::~InitialShapeSelectors() = default;

bool InitialShapeSelectors::matches(std::int32_t code, const util::Vector3<float>&) const {
    throw StreetSelectorsUnavailable(code + 40);
}

StreetSelectorsUnavailable::StreetSelectorsUnavailable(std::int32_t selector)
    : util::RuntimeErrorST("street selectors are not available yet (selector " + std::to_string(selector) + ")."),
      selector(selector) {}
