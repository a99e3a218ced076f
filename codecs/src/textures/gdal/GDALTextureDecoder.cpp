/*
 * Decodes one raster into a texture and, for data with an alpha plane behind the JPEG part, merges
 * that plane into the colours. decode reads the pixels through readGDALRaster, which also fills
 * the builder with metadata, then calls mergeAlphaPlane if the URI gives an offset inside the
 * data. Trouble with the alpha plane ends in a warning and never in a failed decode of the
 * colours. The same flip flag must reach both steps, or colours and alpha would not line up.
 */
#include "textures/gdal/GDALTextureDecoder.h"

#include "moxx/LogFormatter.h"
#include "moxx/ResolveMap.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "textures/AlphaMaskOffset.h"
#include "textures/gdal/GDALRasterRead.h"

#include <zlib.h>

namespace textures::gdal {

namespace {

// Reserved up front to save regrowth while reading; larger input still grows the buffer.
constexpr std::size_t INITIAL_BUFFER_BYTES = 4194304;

// Sends the text to the log and also appends it to the caller's warnings, one per line.
void warn(std::wstring& warnings, const std::wstring& text) {
    moxx::LogWarning("%1%") % text;
    if (!warnings.empty())
        warnings += L"\n";
    warnings += text;
}

// Expects one byte per pixel. Data and format change together, as later code takes the channel
// count from the format.
void widenGreyToRGB(RasterPixels& raster) {
    const std::size_t pixels = static_cast<std::size_t>(raster.width) * raster.height;
    auto rgb = std::make_unique<std::uint8_t[]>(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = raster.data[i];
    raster.data = std::move(rgb);
    raster.format = moxx::Texture::RGB8;
}

// Adds the zlib alpha plane behind the JPEG part to the decoded colours. The plane is stored top
// row first, so its rows follow the colour rows when those were flipped.
void mergeAlphaPlane(const moxx::URI& uri, const std::vector<std::uint8_t>& buffer, std::uint64_t offset, bool flip,
                     RasterPixels& raster, std::wstring& warnings) {
    // Colours, plane and merged pixels are alive at once.
    if (std::uint64_t{raster.width} * raster.height * 8 > MAX_RASTER_BYTES) {
        // The factor 8 is 3 colour, 1 plane and 4 merged bytes per pixel. The raster is left as it
        // was, so the texture simply has no alpha.
        warn(warnings, L"ignoring alpha plane of " + uri.getWideString() + L": the texture exceeds the size limit");
        return;
    }
    if (raster.format == moxx::Texture::GREY8)
        widenGreyToRGB(raster);
    if (raster.format != moxx::Texture::RGB8) {
        warn(warnings, L"ignoring alpha plane of " + uri.getWideString() + L": colour part is not RGB");
        return;
    }
    const std::size_t width = raster.width;
    const std::size_t height = raster.height;
    const std::size_t pixels = width * height;
    auto plane = std::make_unique<std::uint8_t[]>(pixels); // zero-filled
    // Goes in as the room in plane and comes back as the number of bytes written, which is how a
    // plane that ends early is noticed.
    uLongf planeSize = static_cast<uLongf>(pixels);
    const int result =
        uncompress(plane.get(), &planeSize, buffer.data() + offset, static_cast<uLong>(buffer.size() - offset));
    if (result != Z_OK || planeSize < pixels)
        warn(warnings, L"alpha plane of " + uri.getWideString() + L" is damaged; missing alpha values are 0");
    auto rgba = std::make_unique<std::uint8_t[]>(pixels * 4);
    for (std::size_t j = 0; j < height; ++j) {
        // With 3 rows and flip set, colour row 0 takes plane row 2, row 1 takes row 1 and row 2
        // takes row 0.
        const std::uint8_t* alphaRow = plane.get() + (flip ? height - 1 - j : j) * width;
        for (std::size_t k = 0; k < width; ++k) {
            const std::size_t p = j * width + k;
            rgba[4 * p] = raster.data[3 * p];
            rgba[4 * p + 1] = raster.data[3 * p + 1];
            rgba[4 * p + 2] = raster.data[3 * p + 2];
            rgba[4 * p + 3] = alphaRow[k];
        }
    }
    raster.data = std::move(rgba);
    raster.format = moxx::Texture::RGBA8;
}

} // namespace

GDALTextureDecoder::GDALTextureDecoder() = default;
GDALTextureDecoder::~GDALTextureDecoder() = default;

void GDALTextureDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache*,
                                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) {
    const std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    std::vector<std::uint8_t> buffer;
    buffer.reserve(INITIAL_BUFFER_BYTES);
    const std::uint64_t alphaOffset = readAlphaMaskOffsetLeniently(*uri);
    const bool flip = uri->getQueryValue(L"flipH") != L"false";
    // The plane is needed after the colours are decoded, and a "file" URI is opened directly
    // without filling the buffer, so it is filled here first.
    if (alphaOffset != 0)
        readWholeStream(stream, buffer);
    moxx::TextureBuilder builder;
    RasterPixels raster = readGDALRaster(*uri, stream, buffer, flip, warnings, builder);
    // An offset at or past the end means no plane to read; the check also keeps the size passed to
    // uncompress from wrapping below zero.
    if (alphaOffset != 0 && alphaOffset < buffer.size())
        mergeAlphaPlane(*uri, buffer, alphaOffset, flip, raster, warnings);
    results.push_back(builder.createTexture(uri, raster.width, raster.height, raster.format, raster.data.get()));
    raster.data.release(); // the texture owns the pixels now
}

} // namespace textures::gdal
