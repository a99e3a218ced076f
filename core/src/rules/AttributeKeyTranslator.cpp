#include "rules/AttributeKeyTranslator.h"

bool keyAfterFirstDollar(const std::wstring& key, std::wstring& out) {
    const std::size_t at = key.find(L'$');
    if (at == std::wstring::npos || at + 1 == key.size())
        return false;
    out = key.substr(at + 1);
    return true;
}

bool keyAfterLastDot(const std::wstring& key, std::wstring& out) {
    const std::size_t at = key.rfind(L'.');
    if (at == std::wstring::npos || at + 1 == key.size())
        return false;
    out = key.substr(at + 1);
    return true;
}

namespace {

bool afterFirstDollar(const std::wstring& key, std::wstring& out, const util::Version&) {
    return keyAfterFirstDollar(key, out);
}

bool legacyAfterLastDot(const std::wstring& key, std::wstring& out, const util::Version& version) {
    return version.isBelow(1, 2) && keyAfterLastDot(key, out);
}

} // namespace

const std::array<AttributeKeyTranslator, 2>& attributeKeyTranslators() {
    static const std::array<AttributeKeyTranslator, 2> translators = {&afterFirstDollar, &legacyAfterLastDot};
    return translators;
}
