/*
 * Fills in empty names by kind, leaves the others to the base class, and cleans them for text
 * files last.
 */
#include "fbx/FBXNamePreparator.h"

FBXNamePreparator::FBXNamePreparator() : moxx::DefaultNamePreparator(L"_", L"_") {}

FBXNamePreparator::~FBXNamePreparator() = default;

void FBXNamePreparator::legalize(std::wstring& name, Entity entity) {
    static const wchar_t* const EMPTY_NAMES[] = {L"material", L"mesh", L"shape", L"node", L"texture"};
    // Kinds up to ENTITY_TEXTURE index EMPTY_NAMES; later kinds get only the base class treatment.
    const bool named = entity <= ENTITY_TEXTURE;
    if (named && name.empty()) {
        name = EMPTY_NAMES[entity];
        return;
    }
    moxx::DefaultNamePreparator::legalize(name, entity);
    if (!named || !textMode)
        return;
    for (wchar_t& c : name)
        if (c == L'%' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'"' || c == L'\'')
            c = L'_';
}
