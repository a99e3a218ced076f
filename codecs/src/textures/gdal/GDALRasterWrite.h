#pragma once

#include "moxx/Texture.h"

#include <gdal.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mox {
class AttributeMap;
}

// The GDAL side of the texture encoders: target sizes, the in-memory raster of a texture and its
// encoding through a resampling virtual raster and a driver's CreateCopy.
namespace GDAL {

// Output formats by code.
enum FormatCode : int { FORMAT_JPG = 0, FORMAT_PNG = 1, FORMAT_TIFF = 2, FORMAT_RAW = 3 };

// Width and height the texture is written at, from "textureFixedDimensions",
// "textureScalingFactor" and "textureMaxDimension"; a zero side keeps the texture's size.
std::pair<std::uint32_t, std::uint32_t> computeTargetSize(const moxx::Texture& texture,
                                                          const mox::AttributeMap* options);

// The encoded file (or, for RAW, the pixels at one byte per channel). Empty when the driver
// could not write. StatusException 30 for a target raster over the size limit.
std::vector<std::uint8_t> encodeToBuffer(const moxx::Texture& texture, int formatCode,
                                         const mox::AttributeMap* options);

// Writes the raster, resampled to width x height, with the driver into memory and returns the
// bytes; metadata of the texture is written into the output when one is given.
std::vector<std::uint8_t> encodeWithDriver(GDALDatasetH raster, const char* driverName, char** creationOptions,
                                           std::uint32_t width, std::uint32_t height, int bandCount,
                                           const moxx::Texture* metadataSource);

void applyTextureMetadata(const moxx::Texture& texture, GDALDatasetH dataset);

} // namespace GDAL
