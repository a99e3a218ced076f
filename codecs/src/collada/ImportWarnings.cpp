/*
 * Keeps a decode's warnings in one list, where free texts and once-only kinds share the order in
 * which they came.
 */
#include "collada/ImportWarnings.h"

namespace collada {

const wchar_t* ImportWarnings::text(OnceOnly kind) {
    // The texts are picked by enum value, so they must stand in the order of OnceOnly. A new kind
    // without a text here would leave a null pointer.
    static const wchar_t* const TEXTS[ONCE_ONLY_COUNT] = {
        L"Ignored some texture coordinate bindings because of missing texture definitions.",
        L"COLLADA Reader: could not resolve one or more node references, asset may be incomplete",
        L"COLLADA Decoder: could not resolve visual scene reference, asset may be incomplete",
        L"detected zero vertices in geometry",
        L"COLLADA Reader: ignored unsupported geometry type (e.g. lines)",
    };
    return TEXTS[kind];
}

void ImportWarnings::add(std::wstring text) {
    texts.push_back(std::move(text));
}

void ImportWarnings::raise(OnceOnly kind) {
    // Only raise looks at this flag; add keeps duplicates.
    if (raised[kind])
        return;
    raised[kind] = true;
    texts.emplace_back(text(kind));
}

std::wstring ImportWarnings::collect() const {
    std::wstring joined;
    for (const std::wstring& t : texts)
        joined.append(t).push_back(L'\n');
    return joined;
}

} // namespace collada
