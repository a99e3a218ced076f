/*
 * Legalizes names through the base class first, then replaces characters that would break OBJ or
 * MTL text for the named kinds.
 */
#include "obj/OBJNamePreparator.h"

#include <cwctype>

bool isOBJNameBreaker(wchar_t c) {
    return std::iswspace(static_cast<wint_t>(c)) != 0 || c == L'"' || c == L'#' || c == L'\'' || (c >= 0 && c < 0x20);
}

OBJNamePreparator::OBJNamePreparator() : moxx::AsciiFileNamePreparator(L"_", L"_") {}

OBJNamePreparator::~OBJNamePreparator() = default;

void OBJNamePreparator::legalize(std::wstring& name, Entity entity) {
    static const wchar_t* const EMPTY_NAMES[] = {L"material", L"mesh", L"shape", L"group", L"texture"};
    // Also bounds the index into EMPTY_NAMES, whose order must match the Entity values.
    const bool named = entity <= ENTITY_TEXTURE;
    if (named && name.empty()) {
        name = EMPTY_NAMES[entity];
        return;
    }
    moxx::AsciiFileNamePreparator::legalize(name, entity);
    if (!named)
        return;
    // Replaced one for one: two blanks still here become two underscores.
    for (wchar_t& c : name)
        if (isOBJNameBreaker(c))
            c = L'_';
}
