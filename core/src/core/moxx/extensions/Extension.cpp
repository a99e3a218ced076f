#include "moxx/Extension.h"

#include <array>
#include <stdexcept>

namespace moxx {

namespace {

// The name tables, indexed by the enumeration values; fixed for the life of the library.
const std::array<std::wstring, Extension::ET_COUNT>& extensionTypeNames() {
    static const std::array<std::wstring, Extension::ET_COUNT> names = {L"undefined", L"streamadaptor",
                                                                        L"resolvemapprovider", L"encoder", L"decoder"};
    return names;
}

const std::array<std::wstring, Extension::CT_COUNT>& contentTypeNames() {
    static const std::array<std::wstring, Extension::CT_COUNT> names = {
        L"undefined", L"geometry",  L"material",   L"texture",   L"shader",    L"lbc",    L"initialshape",
        L"lumoerror", L"lumoprint", L"lumoreport", L"attribute", L"shapetree", L"string", L"table"};
    return names;
}

// Makes sure the tables exist before any caller of the library could need them.
[[maybe_unused]] const bool tablesBuiltAtLoad = (extensionTypeNames(), contentTypeNames(), true);

} // namespace

Extension::Extension() = default;
Extension::~Extension() = default;

Extension::ExtensionType Extension::toExtensionType(const std::wstring& name) {
    const auto& names = extensionTypeNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<ExtensionType>(i);
    return ET_COUNT;
}

mox::ContentType Extension::toContentType(const std::wstring& name) {
    const auto& names = contentTypeNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<mox::ContentType>(i);
    return static_cast<mox::ContentType>(CT_COUNT);
}

const std::wstring& Extension::toString(ExtensionType type) {
    if (type < 0 || type >= ET_COUNT)
        throw std::invalid_argument("extension type is out of range");
    return extensionTypeNames()[static_cast<std::size_t>(type)];
}

const std::wstring& Extension::toString(mox::ContentType type) {
    if (type < 0 || type >= CT_COUNT)
        throw std::invalid_argument("content type is out of range");
    return contentTypeNames()[static_cast<std::size_t>(type)];
}

ExtensionFactory::ExtensionFactory() = default;
ExtensionFactory::~ExtensionFactory() = default;

float ExtensionFactory::getMerit() const {
    return getDefaultMerit();
}

float ExtensionFactory::getDefaultMerit() {
    return 1.0f;
}

} // namespace moxx
