// Raster textures through the GDAL texture decoder, reached through a host's resolve map. The
// first input byte picks the file name (and so the decoder: PNG, JPEG, TIFF, GIF, BMP, JPGA with
// an alpha offset from the next two bytes, or a PNG named by its "mimetype" fragment) and the row
// order; the rest is the file.
#include "FuzzSupport.h"

#include "mox/ResolveMap.h"
#include "moxx/DataBackend.h"
#include "moxx/ResolveMap.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startLibrary();
    if (size < 3)
        return 0;
    static const wchar_t* const EXTENSIONS[] = {L".png", L".jpg", L".tif", L".gif", L".bmp", L".jpga", L""};
    const int kind = (data[0] & 0x7f) % 7;
    const bool fileOrder = (data[0] & 0x80) != 0;
    const std::size_t skip = kind == 5 ? 3 : 1;
    std::wstring uri = fuzz::memoryURI(data + skip, size - skip, EXTENSIONS[kind]);
    std::wstring query;
    if (kind == 5)
        query = L"alphaMaskOffset=" + std::to_wstring(data[1] | (data[2] << 8));
    if (fileOrder)
        query += std::wstring(query.empty() ? L"" : L"&") + L"flipH=false";
    if (!query.empty())
        uri += L"?" + query;
    if (kind == 6)
        uri += L"#mimetype=image/png";
    const wchar_t* key = kind == 6 ? L"texture" : L"texture.img";
    fuzz::Owned<mox::ResolveMapBuilder> builder(mox::ResolveMapBuilder::create());
    builder->addEntry(key, uri.c_str(), 0);
    const fuzz::Owned<const mox::ResolveMap> map(builder->createResolveMap());
    const auto* extension = dynamic_cast<const moxx::ResolveMap*>(map.get());
    if (extension == nullptr)
        return 0;
    std::wstring warnings;
    try {
        moxx::DataBackend::resolveTexture(nullptr, key, extension, &warnings);
    } catch (const std::exception&) {
        // Refusals of bad input are exceptions of the standard hierarchy; anything else escapes.
    }
    return 0;
}
