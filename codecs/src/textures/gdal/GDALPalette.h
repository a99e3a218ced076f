#pragma once

#include "textures/gdal/GDALRasterRead.h"

#include <gdal.h>

namespace textures::gdal {

// RGB8 for grey, CMYK and HLS palettes and for RGB palettes without translucent entries, else
// RGBA8.
moxx::Texture::PixelFormat paletteFormat(GDALColorTableH table);

// Replaces the indexes of an 8-bit raster by the colours of its palette.
void applyPalette(GDALColorTableH table, RasterPixels& raster);

// Hue, saturation and value in [0, 1] to channel bytes.
void hsvToRgb(double h, double s, double v, std::uint8_t rgb[3]);

} // namespace textures::gdal
