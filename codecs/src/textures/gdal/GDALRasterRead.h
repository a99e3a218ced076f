#pragma once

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

// The largest pixel buffer a decode or encode makes: a raster header cannot make us allocate more.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The fuzz build's own cap: a few hundred header bytes may declare a raster of 2 GiB, which the
// sanitizers take longer to fill and hash than a fuzz input may run.
constexpr std::uint64_t MAX_RASTER_BYTES = 16u << 20;
#else
constexpr std::uint64_t MAX_RASTER_BYTES = 0x7fffffffu;
#endif

// Opens the raster (a "file" URI directly, else the bytes of the stream, read into buffer unless
// it holds them already), reads its pixels with flip deciding the row order, and sets its
// georeferencing on the builder. GDAL warnings go to warnings. Failures are exceptions.
RasterPixels readGDALRaster(const moxx::URI& uri, std::istream& stream, std::vector<std::uint8_t>& buffer, bool flip,
                            std::wstring& warnings, moxx::TextureBuilder& builder);

// Reads the whole stream into buffer; an empty stream is logged and gives StatusException 15.
void readWholeStream(std::istream& stream, std::vector<std::uint8_t>& buffer);

} // namespace textures::gdal
