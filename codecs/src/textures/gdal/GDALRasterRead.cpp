/*
 * Decodes one raster through GDAL into a pixel buffer plus metadata. readGDALRaster opens the
 * dataset, from the file path or from a memory file over the bytes, and hands it to readPixels and
 * setMetadata. readPixels chooses a Layout, checks the sizes against the limits before it
 * allocates, then lets readBands fill the buffer and scales, widens or colours the samples as the
 * layout asks. Open errors are collected by a GDALErrorCapture that has to exist before the first
 * open. A failed open or a refused size ends in failDecode, while a failed read only leaves
 * samples at zero.
 */
#include "textures/gdal/GDALRasterRead.h"

#include "common/TextureFileExtension.h"
#include "mox/Status.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "textures/ByteScaling.h"
#include "textures/gdal/GDALDriverRegistration.h"
#include "textures/gdal/GDALErrorCapture.h"
#include "textures/gdal/GDALMemoryFile.h"
#include "textures/gdal/GDALPalette.h"
#include "util/common/StringUtils.h"

#include <cpl_string.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace textures::gdal {

namespace {

// Closes the dataset on every way out of the read.
struct DatasetCloser {
    GDALDatasetH dataset = nullptr;
    ~DatasetCloser() {
        if (dataset != nullptr)
            GDALClose(dataset);
    }
};

[[noreturn]] void failDecode(const moxx::URI& uri, const std::string& reason) {
    moxx::LogError("Texture decoder failed to decode %1%: %2%") % uri.getUTF8String() % reason;
    throw std::runtime_error("Texture decoder failed to decode " + uri.getUTF8String() + ": " + reason);
}

GDALDatasetH openRestricted(const std::string& name) {
    const auto drivers = decodableDriverNames();
    std::vector<const char*> allowed;
    for (const std::string& d : *drivers)
        allowed.push_back(d.c_str());
    // GDAL wants the list null-terminated. It is passed even when it names no driver, since a null
    // list would admit every registered driver.
    allowed.push_back(nullptr);
    return GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, allowed.data(), nullptr,
                      nullptr);
}

std::string memoryFileSuffix(const moxx::URI& uri) {
    // The suffix matters to drivers that look at the file extension; a MIME type in the URI's
    // fragment wins over the URI's own extension.
    const std::wstring mimeType = uri.getFragmentValue(L"mimetype");
    if (!mimeType.empty())
        return common::textureFileExtension(mimeType);
    return util::StringUtils::toOSNarrow(uri.getExtension());
}

// How the pixels come out of the bands.
struct Layout {
    moxx::Texture::PixelFormat format;
    GDALDataType bufferType;
    int bandsRead;
    int channelsRead; // samples per pixel in the read buffer
    bool scaleFromFloat;
};

Layout layoutOf(int bandCount, GDALDataType type) {
    using T = moxx::Texture;
    // A single band becomes 8-bit grey, 16-bit grey or float; several bands end as 8-bit channels.
    // Only the first band's type comes in here: three UInt16 bands are read as Float32 and become
    // RGB8, and of five Byte bands the first four become RGBA8.
    if (bandCount == 1) {
        switch (type) {
        case GDT_Byte: return {T::GREY8, GDT_Byte, 1, 1, false};
        case GDT_UInt16: return {T::GREY16, GDT_UInt16, 1, 1, false};
        case GDT_Int16:
        case GDT_UInt32:
        case GDT_Int32:
        case GDT_Float32:
        case GDT_Float64:
        case GDT_CInt16:
        case GDT_CInt32:
        case GDT_CFloat32:
        case GDT_CFloat64: return {T::FLOAT32, GDT_Float32, 1, 1, false};
        default: throw std::runtime_error("GDALCodec encountered unknown raster data type.");
        }
    }
    const bool scale = type != GDT_Byte;
    const GDALDataType buffer = scale ? GDT_Float32 : GDT_Byte;
    if (bandCount == 2) // grey and alpha
        return {T::RGBA8, buffer, 2, 2, scale};
    if (bandCount == 3)
        return {T::RGB8, buffer, 3, 3, scale};
    return {T::RGBA8, buffer, 4, 4, scale};
}

// Rows are read a strip at a time and the dataset's block cache emptied after each, so that the
// cache never holds a second copy of the raster beside the buffer.
constexpr std::uint64_t STRIP_BYTES = 8u << 20;

// Reads the first bands of the whole raster into buffer, interleaved, with the row order of flip.
// A failed read is logged; the zero-filled buffer then stays as it is.
void readBands(GDALDatasetH dataset, std::uint32_t width, std::uint32_t height, const Layout& layout, bool flip,
               void* buffer) {
    const GSpacing sampleBytes = GDALGetDataTypeSizeBytes(layout.bufferType);
    const GSpacing pixelStride = sampleBytes * layout.channelsRead;
    const GSpacing lineStride = pixelStride * width;
    int blockWidth = 0, blockHeight = 0;
    GDALGetBlockSize(GDALGetRasterBand(dataset, 1), &blockWidth, &blockHeight);
    // Whole rows of blocks per strip, at least one.
    const std::uint64_t blockRows = static_cast<std::uint64_t>(std::max(blockHeight, 1));
    // Whole blocks matter because the cache is emptied after each strip: a block split between two
    // strips would be decoded twice. A width of 1000 at 4 bytes gives a line of 4000 bytes; with
    // blocks 256 rows high, 8388608 / 1024000 = 8 block rows, so 2048 rows per strip.
    const std::uint64_t stripRows =
        std::max<std::uint64_t>(1, STRIP_BYTES / (static_cast<std::uint64_t>(lineStride) * blockRows)) * blockRows;
    int bands[4] = {1, 2, 3, 4};
    for (std::uint64_t first = 0; first < height; first += stripRows) {
        const auto rows = static_cast<int>(std::min<std::uint64_t>(stripRows, height - first));
        // With flip and a height of 5000, the strip that begins at raster row 2048 starts at
        // buffer row 2951, and the negative line stride puts its following rows before that one.
        const std::uint64_t row = flip ? height - 1 - first : first;
        auto* start = static_cast<std::uint8_t*>(buffer) + static_cast<GSpacing>(row) * lineStride;
        const CPLErr result = GDALDatasetRasterIOEx(
            dataset, GF_Read, 0, static_cast<int>(first), static_cast<int>(width), rows, start, static_cast<int>(width),
            rows, layout.bufferType, layout.bandsRead, bands, pixelStride, flip ? -lineStride : lineStride,
            sampleBytes, nullptr);
        GDALFlushCache(dataset);
        // Later strips are not tried; the ones read before keep their pixels, and the caller goes
        // on with the raster.
        if (result != CE_None) {
            moxx::LogError("detected gdal error: %s") % std::string(CPLGetLastErrorMsg());
            return;
        }
    }
}

// The bytes of one block of every band: GDAL allocates blocks as the file declares them, a
// pixel-interleaved block holds all bands, and a few header bytes can declare thousands of bands
// or a block far larger than the pixels we read.
std::uint64_t blockBytesOf(GDALDatasetH dataset) {
    std::uint64_t bytes = 0;
    const int bandCount = GDALGetRasterCount(dataset);
    for (int b = 1; b <= bandCount; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, b);
        int blockWidth = 0, blockHeight = 0;
        GDALGetBlockSize(band, &blockWidth, &blockHeight);
        // A negative block size would turn into a huge unsigned factor, hence the clamp to 0.
        // Three Byte bands with blocks of 256 x 256 add up to 196608 bytes.
        bytes += static_cast<std::uint64_t>(std::max(blockWidth, 0)) *
                 static_cast<std::uint64_t>(std::max(blockHeight, 0)) *
                 static_cast<std::uint64_t>(GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band)));
    }
    return bytes;
}

// The byte range that multi-band samples of another type than Byte are mapped from.
void sampleRange(GDALDataType type, const std::vector<float>& samples, int channels, const double noData[3], double& lo,
                 double& hi) {
    // The 16-bit types map from their full range, so a sample value gets the same byte in every
    // raster. Other types map from the lowest and highest sample present, over all channels
    // together.
    if (type == GDT_UInt16) {
        lo = 0, hi = 65535;
        return;
    }
    if (type == GDT_Int16 || type == GDT_CInt16) {
        lo = -32768, hi = 32767;
        return;
    }
    lo = std::numeric_limits<double>::max();
    hi = -std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i];
        // The samples are interleaved: with 4 channels, sample 6 belongs to band 2. A fourth band
        // is not compared, as noData has three entries.
        const std::size_t band = i % static_cast<std::size_t>(channels);
        if (std::isnan(v) || (band < 3 && std::fabs(v - noData[band]) <= 1e-6))
            continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Two bands are grey and alpha: the grey sample fills red, green and blue.
void widenGreyAlpha(std::uint8_t* pixels, std::size_t count) {
    // Runs from the last pixel down because the widening is in place: going forwards, pixel 0
    // would fill bytes 0 to 3 and destroy pixel 1 in bytes 2 and 3. Both samples are copied out
    // first, since at i = 0 they lie inside the range being written. The buffer has to hold 4 *
    // count bytes.
    for (std::size_t i = count; i-- > 0;) {
        const std::uint8_t grey = pixels[2 * i];
        const std::uint8_t alpha = pixels[2 * i + 1];
        pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = grey;
        pixels[4 * i + 3] = alpha;
    }
}

void setMetadata(GDALDatasetH dataset, int bandCount, moxx::TextureBuilder& builder) {
    std::vector<double> offset = {0, 0, 0};
    std::vector<double> scale = {1, 1, 1};
    std::vector<double> noData(3, moxx::Texture::METADATA_NODATAVALUE_NONE);
    std::wstring unit;
    for (int b = 0; b < std::min(bandCount, 3); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, b + 1);
        offset[b] = GDALGetRasterOffset(band, nullptr);
        scale[b] = GDALGetRasterScale(band, nullptr);
        noData[b] = GDALGetRasterNoDataValue(band, nullptr);
        const char* bandUnit = GDALGetRasterUnitType(band);
        // One semicolon per band even without a unit, so the positions stay aligned: a band in m
        // and one without a unit give m;; as the text.
        unit += util::StringUtils::toOSWide(bandUnit != nullptr ? bandUnit : "") + L";";
    }
    // The identity transform, which stands for a raster without georeferencing, as the result of
    // the call is not checked.
    std::vector<double> geoTransform = {0, 1, 0, 0, 0, 1};
    GDALGetGeoTransform(dataset, geoTransform.data());
    const char* projection = GDALGetProjectionRef(dataset);
    builder.setFloatArray(moxx::Texture::METADATA_KEY_OFFSET, offset);
    builder.setFloatArray(moxx::Texture::METADATA_KEY_SCALE, scale);
    builder.setFloatArray(moxx::Texture::METADATA_KEY_NODATAVALUE, noData);
    builder.setFloatArray(moxx::Texture::METADATA_KEY_GEOTRANSFORM, geoTransform);
    builder.setString(moxx::Texture::METADATA_KEY_UNIT, unit);
    builder.setString(moxx::Texture::METADATA_KEY_PROJECTIONREF,
                      util::StringUtils::toOSWide(projection != nullptr ? projection : ""));
}

RasterPixels readPixels(const moxx::URI& uri, GDALDatasetH dataset, bool flip) {
    RasterPixels raster;
    const int xSize = GDALGetRasterXSize(dataset);
    const int ySize = GDALGetRasterYSize(dataset);
    const int bandCount = GDALGetRasterCount(dataset);
    // readBands divides by the line length, so a width of 0 must not get past this test.
    if (bandCount < 1 || xSize < 1 || ySize < 1)
        failDecode(uri, "the raster has no pixels");
    raster.width = static_cast<std::uint32_t>(xSize);
    raster.height = static_cast<std::uint32_t>(ySize);
    GDALRasterBandH first = GDALGetRasterBand(dataset, 1);
    const Layout layout = layoutOf(bandCount, GDALGetRasterDataType(first));
    // Only a single Byte band has the layout GREY8, so a raster with a palette holds one index
    // byte per pixel, as applyPalette needs.
    GDALColorTableH palette = layout.format == moxx::Texture::GREY8 ? GDALGetRasterColorTable(first) : nullptr;

    // Widened before multiplying: 70000 x 70000 is 4900000000, more than 32 bits hold.
    const std::uint64_t pixels = static_cast<std::uint64_t>(raster.width) * raster.height;
    if (pixels > MAX_RASTER_PIXELS)
        failDecode(uri, "the raster of " + std::to_string(raster.width) + " x " + std::to_string(raster.height) +
                            " pixels exceeds the limit of " + std::to_string(MAX_RASTER_PIXELS) + " pixels");
    // Every buffer alive at once counts against the limit: the pixels of the layout, the float
    // samples they are scaled from, the palette colours they are replaced by.
    const std::uint64_t layoutBytes = pixels * moxx::Texture::getBytesPerPixel(layout.format);
    // For example, 1000 x 1000 pixels of three UInt16 bands need 3000000 bytes as RGB8 and
    // 12000000 for the floats.
    const std::uint64_t floatBytes =
        layout.scaleFromFloat ? pixels * layout.channelsRead * GDALGetDataTypeSizeBytes(layout.bufferType) : 0;
    const std::uint64_t paletteBytes =
        palette != nullptr ? pixels * moxx::Texture::getBytesPerPixel(paletteFormat(palette)) : 0;
    if (layoutBytes + floatBytes + paletteBytes > MAX_RASTER_BYTES)
        failDecode(uri, "the raster of " + std::to_string(raster.width) + " x " + std::to_string(raster.height) +
                            " pixels exceeds the texture size limit");
    if (layoutBytes + floatBytes + paletteBytes + blockBytesOf(dataset) > MAX_RASTER_BYTES)
        failDecode(uri, "the raster's blocks exceed the texture size limit");

    raster.format = layout.format;
    raster.data = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(layoutBytes)); // zero-filled
    if (layout.scaleFromFloat) {
        std::vector<float> samples(static_cast<std::size_t>(pixels) * layout.channelsRead, 0.0f);
        readBands(dataset, raster.width, raster.height, layout, flip, samples.data());
        double noData[3];
        for (int b = 0; b < 3; ++b)
            noData[b] = b < layout.bandsRead ? GDALGetRasterNoDataValue(GDALGetRasterBand(dataset, b + 1), nullptr)
                                             : moxx::Texture::METADATA_NODATAVALUE_NONE;
        double lo = 0, hi = 0;
        sampleRange(GDALGetRasterDataType(first), samples, layout.channelsRead, noData, lo, hi);
        // For two bands this fills only the first half of the buffer, which is sized for RGBA8;
        // widenGreyAlpha then spreads it.
        for (std::size_t i = 0; i < samples.size(); ++i)
            raster.data[i] = scaleToByte(samples[i], lo, hi);
    } else {
        readBands(dataset, raster.width, raster.height, layout, flip, raster.data.get());
    }
    if (layout.bandsRead == 2)
        widenGreyAlpha(raster.data.get(), static_cast<std::size_t>(pixels));
    if (palette != nullptr)
        applyPalette(palette, raster);
    return raster;
}

} // namespace

void readWholeStream(std::istream& stream, std::vector<std::uint8_t>& buffer) {
    char chunk[65536];
    while (stream) {
        stream.read(chunk, sizeof chunk);
        // gcount keeps a short last chunk right: 100000 bytes arrive as 65536 and 34464.
        buffer.insert(buffer.end(), chunk, chunk + stream.gcount());
    }
    if (buffer.empty()) {
        moxx::LogError("Empty stream, failed to decode texture.");
        throw moxx::StatusException(mox::STATUS_EMPTY_FILE);
    }
}

RasterPixels readGDALRaster(const moxx::URI& uri, std::istream& stream, std::vector<std::uint8_t>& buffer, bool flip,
                            std::wstring& warnings, moxx::TextureBuilder& builder) {
    clearLeftoverGDALError();
    // Declared before the dataset's closer, so that it is destroyed later and still receives
    // messages raised while closing.
    const GDALErrorCapture capture(warnings);
    std::optional<GDALMemoryFile> memoryFile; // outlives the dataset that reads it
    DatasetCloser opened;
    if (buffer.empty() && uri.getScheme() == moxx::URI::SCHEME_FILE) {
        opened.dataset = openRestricted(util::StringUtils::toOSNarrow(uri.getPath()));
        if (opened.dataset != nullptr && !capture.errorText().empty()) {
            GDALClose(opened.dataset);
            opened.dataset = nullptr;
        }
    }
    if (opened.dataset == nullptr) {
        if (buffer.empty())
            readWholeStream(stream, buffer);
        // Only now is the buffer's address final: growing the vector afterwards could leave the
        // memory file pointing at freed bytes.
        memoryFile.emplace(buffer.data(), buffer.size(), memoryFileSuffix(uri));
        opened.dataset = openRestricted(memoryFile->name());
    }
    // An error reported during opening fails the decode even when a dataset came back; errors
    // during the reads below come after this test.
    if (opened.dataset == nullptr || !capture.errorText().empty())
        failDecode(uri, capture.errorText());
    RasterPixels raster = readPixels(uri, opened.dataset, flip);
    setMetadata(opened.dataset, GDALGetRasterCount(opened.dataset), builder);
    return raster;
}

} // namespace textures::gdal
