/*
 * Answers queries for builtin shape attributes by looking the key up in a per-type table of
 * member-function pointers and calling the getter found on this object. The getters are virtual,
 * so the values come from the derived view. isBuiltin tells a real value from a filler: when it is
 * false the result means nothing and the caller has to look elsewhere.
 */
#include "moxx/BuiltinShapeAttributes.h"

#include "core/moxx/shapeview/BuiltinShapeKeyTables.h"
#include "shape/BuiltinShapeBoolGetters.h"
#include "util/common/StringUtils.h"

namespace moxx {

BuiltinShapeAttributes::BuiltinShapeAttributes() = default;
BuiltinShapeAttributes::BuiltinShapeAttributes(const BuiltinShapeAttributes&) = default;
BuiltinShapeAttributes::~BuiltinShapeAttributes() = default;

void BuiltinShapeAttributes::fillBuiltinKeys(std::vector<std::wstring>& keys) const {
    const auto& list = builtinShapeKeyList();
    keys.insert(keys.end(), list.begin(), list.end());
}

mox::Attributable::PrimitiveType BuiltinShapeAttributes::getBuiltinType(const std::wstring& key) const {
    if (builtinShapeBoolGetters().count(key))
        return mox::Attributable::PT_BOOL;
    if (builtinShapeFloatGetters().count(key))
        return mox::Attributable::PT_FLOAT;
    if (builtinShapeStringGetters().count(key))
        return mox::Attributable::PT_STRING;
    return mox::Attributable::PT_UNDEFINED;
}

bool BuiltinShapeAttributes::getBuiltinBool(const std::wstring& key, bool& isBuiltin) const {
    const auto& getters = builtinShapeBoolGetters();
    const auto found = getters.find(key);
    isBuiltin = found != getters.end();
    // The && keeps found from being dereferenced when it is end(); a miss gives false.
    return isBuiltin && (this->*(found->second))();
}

double BuiltinShapeAttributes::getBuiltinFloat(const std::wstring& key, bool& isBuiltin) const {
    const auto& getters = builtinShapeFloatGetters();
    const auto found = getters.find(key);
    isBuiltin = found != getters.end();
    return isBuiltin ? (this->*(found->second))() : 0.0;
}

const std::wstring& BuiltinShapeAttributes::getBuiltinString(const std::wstring& key, bool& isBuiltin) const {
    const auto& getters = builtinShapeStringGetters();
    const auto found = getters.find(key);
    isBuiltin = found != getters.end();
    // Both branches have to be lvalues of the same type, or the conditional would create a
    // temporary and the returned reference would dangle.
    return isBuiltin ? (this->*(found->second))() : util::StringUtils::emptyWString();
}

} // namespace moxx
