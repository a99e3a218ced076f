/*
 * Joins fixed text and the two narrowed arguments; only the key is quoted.
 */
#include "attributes/UnknownKeyMessage.h"

#include "util/common/StringUtils.h"

std::string makeUnknownKeyMessage(const std::wstring& typeWord, const std::wstring& key) {
    return "unknown " + util::StringUtils::toASCII(typeWord) + " key '" + util::StringUtils::toASCII(key) + "'";
}
