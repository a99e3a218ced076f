#pragma once

#include "moxx/Decoder.h"

namespace textures::gdal {

// Decodes any raster GDAL reads into one texture, with its georeferencing as metadata. Rows are
// stored last row first unless the URI's query item "flipH" is "false"; a URI with the query item
// "alphaMaskOffset" is read as JPGA data (JPEG followed by a zlib alpha plane).
class GDALTextureDecoder final : public moxx::TextureDecoder {
public:
    GDALTextureDecoder();
    ~GDALTextureDecoder() override;
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

} // namespace textures::gdal
