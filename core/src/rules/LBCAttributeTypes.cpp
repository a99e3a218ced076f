/*
 * Resolves an attribute's type code by one lookup in attributeTypes.
 */
#include "rules/LBC.h"

std::int32_t LBC::getAttributeTypeCode(const std::wstring& name) const {
    const auto found = attributeTypes.find(name);
    return found == attributeTypes.end() ? 0 : found->second;
}
