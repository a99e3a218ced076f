/*
 * Turns a texture into the bytes of a JPEG, PNG or TIFF file, or into plain bytes for RAW.
 * encodeToBuffer drives the path: sourcePixels picks or converts the samples, computeTargetSize
 * gives the output size, and createMemoryRaster copies the samples into a GDAL memory dataset. RAW
 * is then read straight out of that dataset by readAsBytes. The other formats go through
 * encodeWithDriver, which puts a virtual dataset of the target size over the memory one and lets
 * the driver copy it to an in-memory file. The memory dataset must stay open until that copy is
 * done, because the virtual bands read their pixels from it.
 */
#include "textures/gdal/GDALRasterWrite.h"

#include "mox/Status.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "textures/ByteScaling.h"
#include "textures/TextureEncoderOptions.h"
#include "textures/gdal/GDALRasterRead.h"
#include "util/common/StringUtils.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_vrt.h>
#include <vrtdataset.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace GDAL {

namespace opts = TextureEncoderOptions;

namespace {

// GDAL keeps the text of its last error, so this has to be called right after the failing call. It
// only logs: the callers carry on with whatever they have.
void logGDALError() {
    moxx::LogError("detected gdal error: %s") % std::string(CPLGetLastErrorMsg());
}

// Pixels as GDAL is to read them: one buffer of interleaved channels of one sample type.
struct SourcePixels {
    // Points into the texture or into converted. Moving the struct keeps the pointer good, as a
    // moved vector keeps its storage; a copy would still point into the vector it was copied from.
    const std::uint8_t* data;
    GDALDataType type;
    int channels;
    std::vector<std::uint8_t> converted; // owns data when the texture's pixels were converted
};

// Closes the dataset when the scope ends, on exceptions too; a null handle is allowed. It must not
// be copied, since both copies would close the same handle.
struct Closer {
    GDALDatasetH dataset;
    ~Closer() {
        if (dataset != nullptr)
            GDALClose(dataset);
    }
};

// Float samples as bytes over their range, the first no-data value left out and written as 0.
std::vector<std::uint8_t> normaliseFloats(const moxx::Texture& texture) {
    // One sample per pixel is assumed. The cast comes before the product, so large sizes do not
    // wrap at 32 bits.
    const std::size_t count = static_cast<std::size_t>(texture.getWidth()) * texture.getHeight();
    std::vector<float> samples(count);
    std::memcpy(samples.data(), texture.getBuffer(), count * sizeof(float));
    double noData = moxx::Texture::METADATA_NODATAVALUE_NONE;
    if (texture.hasKey(moxx::Texture::METADATA_KEY_NODATAVALUE)) {
        const auto& values = texture.getFloatArray(moxx::Texture::METADATA_KEY_NODATAVALUE);
        if (!values.empty())
            noData = values[0];
    }
    // The marker value means that no no-data value is set, so samples equal to it then count as
    // ordinary ones.
    const bool hasNoData = noData != moxx::Texture::METADATA_NODATAVALUE_NONE;
    // The range starts inverted, so the first sample that counts sets both ends. Samples 2, 4 and
    // a no-data -9999 give lo 2 and hi 4. If no sample counts, the range stays inverted and only
    // NaN samples are scaled with it.
    double lo = std::numeric_limits<double>::max();
    double hi = -std::numeric_limits<double>::max();
    for (const float v : samples) {
        if (std::isnan(v) || (hasNoData && v == noData))
            continue;
        lo = std::min<double>(lo, v);
        hi = std::max<double>(hi, v);
    }
    std::vector<std::uint8_t> bytes(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        if (!(hasNoData && samples[i] == noData))
            bytes[i] = textures::scaleToByte(samples[i], lo, hi);
    return bytes;
}

// Keeps the upper half of each 16-bit sample without stretching the range: 0x1234 becomes 0x12,
// and values below 256 become 0. The samples are copied out with memcpy because the byte buffer
// need not be aligned for 16-bit reads.
std::vector<std::uint8_t> highBytes(const moxx::Texture& texture) {
    const std::size_t count = static_cast<std::size_t>(texture.getWidth()) * texture.getHeight();
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t v;
        std::memcpy(&v, texture.getBuffer() + 2 * i, 2);
        bytes[i] = static_cast<std::uint8_t>(v >> 8);
    }
    return bytes;
}

// Unconverted formats are not copied, so the texture must outlive the result. 16-bit grey is
// reduced for JPG only, floats for JPG and PNG. For RAW both keep their type here and GDAL
// converts them in readAsBytes, clamping instead of scaling: a 16-bit 300 comes out as 255.
SourcePixels sourcePixels(const moxx::Texture& texture, int formatCode) {
    using T = moxx::Texture;
    const std::uint8_t* pixels = texture.getBuffer();
    const bool eightBit = formatCode == FORMAT_JPG || formatCode == FORMAT_PNG;
    switch (texture.getFormat()) {
    case T::GREY8: return {pixels, GDT_Byte, 1, {}};
    case T::RGB8: return {pixels, GDT_Byte, 3, {}};
    case T::RGBA8:
        if (formatCode == FORMAT_JPG)
            moxx::LogWarning("JPG encoder: ignoring texture channels other than the first 3.");
        // All four channels go into the memory raster even for JPG; the fourth is dropped later by
        // the band count passed to encodeWithDriver.
        return {pixels, GDT_Byte, 4, {}};
    case T::GREY16:
        if (formatCode == FORMAT_JPG) {
            SourcePixels s{nullptr, GDT_Byte, 1, highBytes(texture)};
            // Can only be set once the vector is in its final member, as the address of the
            // converted bytes is not known before.
            s.data = s.converted.data();
            return s;
        }
        return {pixels, GDT_UInt16, 1, {}};
    case T::FLOAT32:
        if (eightBit) {
            SourcePixels s{nullptr, GDT_Byte, 1, normaliseFloats(texture)};
            s.data = s.converted.data();
            return s;
        }
        return {pixels, GDT_Float32, 1, {}};
    default: throw std::invalid_argument("invalid pixel format detected");
    }
}

GDALDatasetH createMemoryRaster(const moxx::Texture& texture, const SourcePixels& source, bool flip) {
    const int width = static_cast<int>(texture.getWidth());
    const int height = static_cast<int>(texture.getHeight());
    GDALDatasetH raster =
        GDALCreate(GDALGetDriverByName("MEM"), "/vsimem/tmp.dat", width, height, source.channels, source.type, nullptr);
    // Without a dataset there is nothing to go on with, so this throws, while a failed pixel copy
    // below is only logged.
    if (raster == nullptr)
        throw std::runtime_error("detected gdal error: " + std::string(CPLGetLastErrorMsg()));
    const GSpacing sample = GDALGetDataTypeSizeBytes(source.type);
    const GSpacing line = sample * source.channels * width;
    // Flipping starts at the last row and steps backwards with a negative line spacing. With 3
    // rows of 40 bytes the rows are read from offsets 80, 40 and 0. For RGBA8 of width 10 the
    // spacings are 4 bytes per pixel, 40 per line and 1 per band.
    const std::uint8_t* start = source.data + (flip ? line * (height - 1) : 0);
    if (GDALDatasetRasterIOEx(raster, GF_Write, 0, 0, width, height, const_cast<std::uint8_t*>(start), width, height,
                              source.type, source.channels, nullptr, sample * source.channels, flip ? -line : line,
                              sample, nullptr) != CE_None)
        logGDALError();
    return raster;
}

std::vector<std::uint8_t> readAsBytes(GDALDatasetH raster, std::uint32_t width, std::uint32_t height) {
    const int bands = GDALGetRasterCount(raster);
    moxx::LogDebug("width %d, height %d, rasterCount %d") % static_cast<int>(width) % static_cast<int>(height) % bands;
    // Zero-filled, so a band that fails to read is left at 0.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * bands);
    // Band b starts at byte b and steps by the number of bands, which interleaves the channels:
    // for RGB, red fills bytes 0, 3, 6 and green 1, 4, 7. GDAL resamples the whole raster to the
    // target size in the same call.
    for (int b = 0; b < bands; ++b)
        if (GDALRasterIO(GDALGetRasterBand(raster, b + 1), GF_Read, 0, 0, GDALGetRasterXSize(raster),
                         GDALGetRasterYSize(raster), bytes.data() + b, static_cast<int>(width),
                         static_cast<int>(height), GDT_Byte, bands, bands * static_cast<int>(width)) != CE_None)
            logGDALError();
    return bytes;
}

// The /vsimem file system is shared by the whole process, so the thread id keeps parallel encodes
// apart. Later calls on one thread with the same driver reuse the name, which is why
// encodeWithDriver removes the file each time.
std::string threadOutputName(const char* driverName) {
    std::ostringstream name;
    name << "/vsimem/tmp_" << std::this_thread::get_id() << "." << driverName;
    return name.str();
}

} // namespace

// Fixed dimensions win over everything else; the scaling factor and the maximum are then not
// looked at.
std::pair<std::uint32_t, std::uint32_t> computeTargetSize(const moxx::Texture& texture,
                                                          const mox::AttributeMap* options) {
    std::int32_t fixedWidth = 0, fixedHeight = 0;
    if (opts::readFixedDimensions(options, fixedWidth, fixedHeight))
        return {static_cast<std::uint32_t>(fixedWidth), static_cast<std::uint32_t>(fixedHeight)};
    const std::uint32_t W = texture.getWidth();
    const std::uint32_t H = texture.getHeight();
    const double s = opts::readScalingFactor(options);
    const auto m = static_cast<std::uint32_t>(opts::readMaxDimension(options));
    auto w = static_cast<std::uint32_t>(std::trunc(W * s));
    auto h = static_cast<std::uint32_t>(std::trunc(H * s));
    // The maximum, when not 0, applies to the scaled size, but the new ratio is taken from the
    // original size and replaces the factor. For 4000 x 2000 with factor 0.5 and maximum 1000, the
    // scaled 2000 x 1000 is too large, so r is 0.25 and the result 1000 x 500.
    if (m != 0 && (w > m || h > m)) {
        const double r = static_cast<double>(m) / std::max(W, H);
        w = static_cast<std::uint32_t>(std::trunc(W * r));
        h = static_cast<std::uint32_t>(std::trunc(H * r));
    }
    // Very narrow textures can truncate to nothing: 5000 x 2 with maximum 1000 gives 1000 x 0. The
    // original 5000 x 2 is returned then, although it is over the maximum.
    if (w == 0 || h == 0) {
        moxx::LogWarning("texture scaling ignored (at least one dimension would have been zero) for texture: %s") %
            texture.getURI();
        return {W, H};
    }
    return {w, h};
}

std::vector<std::uint8_t> encodeToBuffer(const moxx::Texture& texture, int formatCode,
                                         const mox::AttributeMap* options) {
    if (formatCode < FORMAT_JPG || formatCode > FORMAT_RAW)
        throw std::invalid_argument("unsupported texture format");
    SourcePixels source = sourcePixels(texture, formatCode);
    const auto [w, h] = computeTargetSize(texture, options);
    const int outputBands = formatCode == FORMAT_JPG ? std::min(3, source.channels) : source.channels;
    // RAW output has one byte per channel whatever the source type; the drivers get bands of the
    // source's type.
    const std::uint64_t outputSample = formatCode == FORMAT_RAW ? 1 : GDALGetDataTypeSizeBytes(source.type);
    if (static_cast<std::uint64_t>(w) * h * outputBands * outputSample > textures::gdal::MAX_RASTER_BYTES)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE, "texture target size exceeds the size limit");
    // Owns the memory raster until the return value has been built, so it outlives the virtual
    // dataset that reads from it.
    const Closer raster{createMemoryRaster(texture, source, opts::readFlipH(options))};
    switch (formatCode) {
    case FORMAT_JPG: {
        // Truncated, not rounded: a quality of 0.875 becomes 87.
        const std::string quality = std::to_string(static_cast<int>(std::trunc(100.0 * opts::readQuality(options))));
        const char* creation[] = {nullptr, "PROGRESSIVE=OFF", nullptr};
        const std::string qualityOption = "QUALITY=" + quality;
        // GDAL takes a null-terminated list of pointers and the array does not own the text, so
        // qualityOption has to live until the call returns.
        creation[0] = qualityOption.c_str();
        return encodeWithDriver(raster.dataset, "JPEG", const_cast<char**>(creation), w, h, 3, nullptr);
    }
    case FORMAT_PNG: {
        const std::string level = "ZLEVEL=" + std::to_string(opts::readCompression(options));
        const char* creation[] = {level.c_str(), nullptr};
        return encodeWithDriver(raster.dataset, "PNG", const_cast<char**>(creation), w, h, outputBands, nullptr);
    }
    // TIFF alone passes the texture on, so its georeferencing and band metadata are written for
    // this format only.
    case FORMAT_TIFF: return encodeWithDriver(raster.dataset, "GTiff", nullptr, w, h, outputBands, &texture);
    default: return readAsBytes(raster.dataset, w, h);
    }
}

std::vector<std::uint8_t> encodeWithDriver(GDALDatasetH raster, const char* driverName, char** creationOptions,
                                           std::uint32_t width, std::uint32_t height, int bandCount,
                                           const moxx::Texture* metadataSource) {
    // Created without bands; they are added below with the type of their source band, so 16-bit
    // and float samples keep their type.
    const Closer virtualRaster{GDALCreate(GDALGetDriverByName("VRT"), "", static_cast<int>(width),
                                          static_cast<int>(height), 0, GDT_Byte, nullptr)};
    if (virtualRaster.dataset == nullptr)
        return {};
    const int sourceBands = GDALGetRasterCount(raster);
    for (int b = 1; b <= std::min(bandCount, sourceBands); ++b) {
        GDALRasterBandH source = GDALGetRasterBand(raster, b);
        if (GDALAddBand(virtualRaster.dataset, GDALGetRasterDataType(source), nullptr) != CE_None) {
            logGDALError();
            continue;
        }
        GDALRasterBandH band = GDALGetRasterBand(virtualRaster.dataset, b);
        // Maps the whole source raster onto the whole target, which is what scales the image. No
        // pixels move yet: they are fetched by nearest neighbour when the driver reads the band.
        if (VRTAddSimpleSource(band, source, 0, 0, GDALGetRasterXSize(raster), GDALGetRasterYSize(raster), 0, 0,
                               static_cast<int>(width), static_cast<int>(height), "near", VRT_NODATA_UNSET) != CE_None)
            logGDALError();
        if (static_cast<VRTRasterBand*>(GDALRasterBand::FromHandle(band))
                ->CopyCommonInfoFrom(GDALRasterBand::FromHandle(source)) != CE_None)
            logGDALError();
    }
    // Has to come after the bands exist and before the copy, as the driver takes the metadata from
    // the virtual dataset.
    if (metadataSource != nullptr)
        applyTextureMetadata(*metadataSource, virtualRaster.dataset);
    const std::string name = threadOutputName(driverName);
    // FALSE turns strict mode off, so the driver may write a close equivalent where the format
    // cannot hold the source exactly.
    GDALDatasetH output = GDALCreateCopy(GDALGetDriverByName(driverName), name.c_str(), virtualRaster.dataset, FALSE,
                                         creationOptions, GDALDummyProgress, nullptr);
    std::vector<std::uint8_t> bytes;
    if (output != nullptr) {
        // Closing flushes what the driver still holds, so the file is complete only after this.
        GDALClose(output);
        vsi_l_offset length = 0;
        // FALSE leaves the buffer with the in-memory file, so the bytes are copied out before the
        // file is unlinked.
        const GByte* data = VSIGetMemFileBuffer(name.c_str(), &length, FALSE);
        if (data != nullptr)
            bytes.assign(data, data + length);
    }
    // Done on failure too, so that no partial file stays in memory. The second name is the side
    // file GDAL uses for metadata that a format cannot store.
    VSIUnlink(name.c_str());
    VSIUnlink((name + ".aux.xml").c_str());
    return bytes;
}

void applyTextureMetadata(const moxx::Texture& texture, GDALDatasetH dataset) {
    using T = moxx::Texture;
    if (texture.hasKey(T::METADATA_KEY_GEOTRANSFORM)) {
        std::vector<double> transform = texture.getFloatArray(T::METADATA_KEY_GEOTRANSFORM);
        // GDAL reads exactly six doubles, so a shorter array is padded with 0 and a longer one
        // cut.
        transform.resize(6, 0.0);
        GDALSetGeoTransform(dataset, transform.data());
    }
    if (texture.hasKey(T::METADATA_KEY_PROJECTIONREF))
        GDALSetProjection(dataset,
                          util::StringUtils::toOSNarrow(texture.getString(T::METADATA_KEY_PROJECTIONREF)).c_str());
    const int bands = GDALGetRasterCount(dataset);
    // Value i goes to band i + 1, since GDAL counts bands from 1. With 3 bands and 2 values the
    // third band is left alone; surplus values are ignored.
    const auto perBand = [&](const std::wstring& key, CPLErr (*set)(GDALRasterBandH, double)) {
        if (!texture.hasKey(key))
            return;
        const auto& values = texture.getFloatArray(key);
        for (int i = 0; i < bands && i < static_cast<int>(values.size()); ++i)
            // The "none" no-data marker is no value to store.
            if (key != T::METADATA_KEY_NODATAVALUE || values[i] != T::METADATA_NODATAVALUE_NONE)
                set(GDALGetRasterBand(dataset, i + 1), values[i]);
    };
    perBand(T::METADATA_KEY_OFFSET, &GDALSetRasterOffset);
    perBand(T::METADATA_KEY_SCALE, &GDALSetRasterScale);
    perBand(T::METADATA_KEY_NODATAVALUE, &GDALSetRasterNoDataValue);
    if (texture.hasKey(T::METADATA_KEY_UNIT)) {
        const std::string units = util::StringUtils::toOSNarrow(texture.getString(T::METADATA_KEY_UNIT));
        // Starts with one piece, so text without a semicolon is one unit. Empty pieces keep their
        // place: "m;;ft" gives the second band an empty unit and the third "ft".
        std::vector<std::string> pieces(1);
        for (const char c : units) {
            if (c == ';')
                pieces.emplace_back();
            else
                pieces.back() += c;
        }
        for (int i = 0; i < bands && i < static_cast<int>(pieces.size()); ++i)
            GDALSetRasterUnitType(GDALGetRasterBand(dataset, i + 1), pieces[i].c_str());
    }
}

} // namespace GDAL
