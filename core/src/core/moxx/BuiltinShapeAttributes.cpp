/*
 * Answers key, type and value queries for builtin shape attributes from one table that maps each
 * key to a bool getter. The key list is collected from that table once and then reused, so
 * listing, typing and reading agree on the keys. Float and string queries report each key as not
 * builtin.
 */
#include "moxx/BuiltinShapeAttributes.h"

#include "shape/BuiltinShapeBoolGetters.h"
#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <atomic>

// The float and string getters of shapes come with the shape view and its key tables; until
// then the bool getters are the only builtin shape attributes.
namespace moxx {

namespace {

const std::vector<std::wstring>& builtinShapeKeyList() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::vector<std::wstring> keys = [] {
        std::vector<std::wstring> list;
        for (const auto& entry : builtinShapeBoolGetters())
            list.push_back(entry.first);
        return list;
    }();
    return keys;
}

} // namespace

BuiltinShapeAttributes::BuiltinShapeAttributes() = default;
BuiltinShapeAttributes::BuiltinShapeAttributes(const BuiltinShapeAttributes&) = default;
BuiltinShapeAttributes::~BuiltinShapeAttributes() = default;

void BuiltinShapeAttributes::fillBuiltinKeys(std::vector<std::wstring>& keys) const {
    const auto& list = builtinShapeKeyList();
    // Appends behind whatever the caller's vector already holds; nothing is cleared or checked for
    // duplicates.
    keys.insert(keys.end(), list.begin(), list.end());
}

mox::Attributable::PrimitiveType BuiltinShapeAttributes::getBuiltinType(const std::wstring& key) const {
    if (builtinShapeBoolGetters().count(key))
        return mox::Attributable::PT_BOOL;
    return mox::Attributable::PT_UNDEFINED;
}

bool BuiltinShapeAttributes::getBuiltinBool(const std::wstring& key, bool& isBuiltin) const {
    const auto& getters = builtinShapeBoolGetters();
    const auto found = getters.find(key);
    // Set for known and unknown keys alike, because a returned false can also be a getter's real
    // answer.
    isBuiltin = found != getters.end();
    // The && keeps found from being dereferenced when it is the end iterator.
    return isBuiltin && (this->*(found->second))();
}

double BuiltinShapeAttributes::getBuiltinFloat(const std::wstring&, bool& isBuiltin) const {
    isBuiltin = false;
    return 0.0;
}

const std::wstring& BuiltinShapeAttributes::getBuiltinString(const std::wstring&, bool& isBuiltin) const {
    isBuiltin = false;
    return util::StringUtils::emptyWString();
}

} // namespace moxx
