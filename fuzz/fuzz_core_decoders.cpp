// The core's own decoders of text (".txt"), tables (".csv") and raw pixel blocks (".raw"),
// reached through a host's resolve map. The first input byte picks the decoder; for raw blocks
// the next three give width, height and pixel format of the URI's query.
#include "FuzzSupport.h"

#include "mox/ResolveMap.h"
#include "moxx/DataBackend.h"
#include "moxx/ResolveMap.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startLibrary();
    if (size < 4)
        return 0;
    const int kind = data[0] % 3;
    std::wstring uri;
    if (kind == 2)
        uri = fuzz::memoryURI(data + 4, size - 4, L".raw") + L"?width=" + std::to_wstring(data[1]) +
              L"&height=" + std::to_wstring(data[2]) + L"&format=" + std::to_wstring(static_cast<int>(data[3]) - 8);
    else
        uri = fuzz::memoryURI(data + 1, size - 1, kind == 0 ? L".txt" : L".csv");
    const wchar_t* key = kind == 0 ? L"in.txt" : kind == 1 ? L"in.csv" : L"in.raw";
    fuzz::Owned<mox::ResolveMapBuilder> builder(mox::ResolveMapBuilder::create());
    builder->addEntry(key, uri.c_str(), 0);
    const fuzz::Owned<const mox::ResolveMap> map(builder->createResolveMap());
    const auto* extension = dynamic_cast<const moxx::ResolveMap*>(map.get());
    if (extension == nullptr)
        return 0;
    std::wstring warnings;
    try {
        if (kind == 0)
            moxx::DataBackend::resolveText(nullptr, key, extension, &warnings);
        else if (kind == 1)
            moxx::DataBackend::resolveTable(nullptr, key, extension, &warnings);
        else
            moxx::DataBackend::resolveTexture(nullptr, key, extension, &warnings);
    } catch (const std::exception&) {
        // Refusals of bad input are exceptions of the standard hierarchy; anything else escapes.
    }
    return 0;
}
