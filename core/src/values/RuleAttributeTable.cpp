/*
 * Gives attribute names dense indices that start at 1, and vets host values against the types a
 * rule declares. A map from name to index and type code answers lookups by name, while a vector of
 * pointers to that map's keys answers lookups by index. Both grow together when a name is first
 * registered, so they must change under the same exclusive lock.
 */
#include "values/RuleAttributeTable.h"

#include "rules/LBC.h"
#include "util/common/StringUtils.h"

#include "moxx/AssetError.h"
#include "moxx/URI.h"

#include <mutex>

const char* attributeTypeName(std::int32_t code) {
    static const char* const NAMES[] = {"NONE", "BOOL", "FLOAT", "STRING", "BOOLARRAY", "FLOATARRAY", "STRINGARRAY"};
    // The code is used directly as the array position, so the names must stay in the order of
    // AttributeTypeCode, and a new last code must also move this bound.
    if (code < 0 || code > ATTR_STRINGARRAY)
        return NAMES[0];
    return NAMES[code];
}

std::int32_t RuleAttributeTable::getOrAddIndex(const std::wstring& name, std::int32_t typeCode) {
    const auto found = names.find(name);
    if (found != names.end())
        return found->second.first;
    const std::int32_t index = nextIndex++;
    const auto added = names.emplace(name, std::make_pair(index, typeCode)).first;
    // Keeps the address of the map's own key, since the parameter may be gone after the call.
    indices.push_back(&added->first);
    return index;
}

std::int32_t RuleAttributeTable::findIndex(const std::wstring& name) const {
    const auto found = names.find(name);
    return found == names.end() ? 0 : found->second.first;
}

const std::wstring* RuleAttributeTable::findName(std::int32_t index) const {
    // With three names registered, 1 to 3 are valid, while 0 and 4 give null.
    if (index < 1 || static_cast<std::size_t>(index) > indices.size())
        return nullptr;
    return indices[static_cast<std::size_t>(index) - 1];
}

std::int32_t RuleAttributeTable::getTypeCodeShared(const std::wstring& name) const {
    // The mutex is not recursive, so a thread that already holds the store's lock must not call
    // this.
    std::shared_lock<std::shared_mutex> held(lock);
    const auto found = names.find(name);
    return found == names.end() ? ATTR_NONE : found->second.second;
}

void RuleAttributeTable::collectNames(std::vector<std::wstring>& out) const {
    std::shared_lock<std::shared_mutex> held(lock);
    for (const auto& entry : names)
        out.push_back(entry.first);
}

bool checkRuleAttributeType(const LBC& lbc, const std::wstring& key, std::int32_t valueCode,
                            std::vector<std::shared_ptr<moxx::AssetError>>& errors) {
    const std::int32_t declared = lbc.getAttributeTypeCode(key);
    if (declared == ATTR_NONE)
        return false;
    // Only an exact match passes: a FLOAT value for a key declared as FLOATARRAY is reported, not
    // converted.
    if (declared == valueCode)
        return true;
    const std::wstring message = L"Lumo Attribute " + key + L" has wrong type (expected " +
                                 util::StringUtils::fromUTF8(attributeTypeName(declared)) + L", got " +
                                 util::StringUtils::fromUTF8(attributeTypeName(valueCode)) + L") - ignoring.";
    errors.push_back(
        std::make_shared<moxx::AssetError>(1, L"<initial shape attributes>", moxx::URI::create(), message));
    return false;
}
