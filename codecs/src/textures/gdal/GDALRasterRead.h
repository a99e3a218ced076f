#pragma once

#include "common/DecodeLimits.h"
#include "moxx/Texture.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class TextureBuilder;
class URI;
} // namespace moxx

namespace textures::gdal {

// The pixels of one decoded raster, rows one after another, channels interleaved.
struct RasterPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    moxx::Texture::PixelFormat format = moxx::Texture::GREY8;
    std::unique_ptr<std::uint8_t[]> data;
};

// The pixel caps of every raster decode and encode.
using common::MAX_RASTER_BYTES;
using common::MAX_RASTER_PIXELS;

// Opens the raster (a "file" URI directly, else the bytes of the stream, read into buffer unless
// it holds them already), reads its pixels with flip deciding the row order, and sets its
// georeferencing on the builder. GDAL warnings go to warnings. Failures are exceptions.
RasterPixels readGDALRaster(const moxx::URI& uri, std::istream& stream, std::vector<std::uint8_t>& buffer, bool flip,
                            std::wstring& warnings, moxx::TextureBuilder& builder);

// Reads the whole stream into buffer; an empty stream is logged and gives StatusException 15.
void readWholeStream(std::istream& stream, std::vector<std::uint8_t>& buffer);

} // namespace textures::gdal
