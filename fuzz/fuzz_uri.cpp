// URI texts: parsing and normalisation (a URI's own text parses to the same URI), the editors
// over the parsed URI, and the resolve-map key search over a map holding the text.
#include "FuzzSupport.h"

#include "mox/ResolveMap.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startLibrary();
    // Bytes as code points below 256 (the parser refuses wider ones itself) and, past a 0 byte,
    // a second text for the editors.
    std::wstring text, other;
    std::size_t i = 0;
    for (; i < size && data[i] != 0; ++i)
        text += static_cast<wchar_t>(data[i]);
    for (++i; i < size; ++i)
        other += static_cast<wchar_t>(data[i]);

    const auto uri = moxx::URI::create(text);
    const auto again = moxx::URI::create(uri->getWideString());
    require(again->getWideString() == uri->getWideString());
    require(again->isValid() == uri->isValid() || uri->getWideString().empty());
    if (uri->isValid()) {
        require(again->getPath() == uri->getPath() && again->isComposite() == uri->isComposite());
        const std::function<moxx::URIPtr()> editors[] = {
            [&] { return moxx::URIUtils::addQuery(uri, other); },
            [&] { return moxx::URIUtils::addFragment(uri, other, other); },
            [&] { return moxx::URIUtils::replaceFilename(uri, other.empty() ? L"x" : other); },
            [&] { return moxx::URIUtils::replaceExtension(uri, other); }};
        for (const auto& edit : editors) {
            moxx::URIPtr edited;
            try {
                edited = edit();
            } catch (const std::invalid_argument&) {
                continue; // the editors' documented refusal
            }
            const auto parsed = moxx::URI::create(edited->getWideString());
            require(parsed->getWideString() == edited->getWideString());
            require(parsed->isComposite() == edited->isComposite());
        }
    }

    fuzz::Owned<mox::ResolveMapBuilder> builder(mox::ResolveMapBuilder::create());
    builder->addEntry(text.c_str(), L"file:/a.txt", 0);
    builder->addEntry(L"assets/a.png", text.c_str(), 0);
    const fuzz::Owned<const mox::ResolveMap> map(builder->createResolveMap());
    if (map) {
        wchar_t result[256];
        std::size_t resultSize = 256;
        map->searchKey(L"", other.c_str(), result, &resultSize, nullptr);
        resultSize = 256;
        map->searchKey(L"", text.c_str(), result, &resultSize, nullptr);
    }
    return 0;
}
