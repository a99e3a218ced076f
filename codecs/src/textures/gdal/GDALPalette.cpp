/*
 * Turns palette indexes into RGB or RGBA bytes. applyPalette first builds a table of 256 colours
 * with entryColour and then looks up each pixel in it, so the colour arithmetic runs once per
 * index and not per pixel. paletteFormat decides between three and four channels; the raster
 * reader also calls it to budget memory, so both work with the same size.
 */
#include "textures/gdal/GDALPalette.h"

#include <cmath>

namespace textures::gdal {

namespace {

std::uint8_t channel(double x) {
    // Adding 0.5 before truncating rounds to nearest: 0.5 gives 128.
    return static_cast<std::uint8_t>(std::trunc(x * 255.0 + 0.5));
}

std::uint8_t cmykChannel(short c, double k) {
    // Ink and black both darken: c = 0 with k = 0 gives 255, and k = 1 gives 0 whatever c is.
    return static_cast<std::uint8_t>(std::trunc((1.0 - (c / 255.0 * (1.0 - k) + k)) * 255.0));
}

// One palette entry as red, green, blue, alpha.
void entryColour(GDALPaletteInterp interpretation, const GDALColorEntry& e, std::uint8_t out[4]) {
    // For CMYK this is the black amount, not an opacity; it never reaches the raster, because
    // paletteFormat answers RGB8 for such palettes.
    out[3] = static_cast<std::uint8_t>(e.c4);
    switch (interpretation) {
    case GPI_Gray: out[0] = out[1] = out[2] = static_cast<std::uint8_t>(e.c1); break;
    case GPI_CMYK: {
        const double k = e.c4 / 255.0;
        out[0] = cmykChannel(e.c1, k);
        out[1] = cmykChannel(e.c2, k);
        out[2] = cmykChannel(e.c3, k);
        break;
    }
    case GPI_HLS: hsvToRgb(e.c1 / 255.0, e.c2 / 255.0, e.c3 / 255.0, out); break;
    default:
        out[0] = static_cast<std::uint8_t>(e.c1);
        out[1] = static_cast<std::uint8_t>(e.c2);
        out[2] = static_cast<std::uint8_t>(e.c3);
        break;
    }
}

} // namespace

void hsvToRgb(double h, double s, double v, std::uint8_t rgb[3]) {
    if (s == 0.0) {
        rgb[0] = rgb[1] = rgb[2] = channel(v);
        return;
    }
    // Hue wraps, so 1 equals 0, and i is the sixth of the colour circle. For h = 0.5, s = 1, v =
    // 1: h6 = 3, f = 0, p = 0, q = 1, which gives 0, 255, 255.
    const double h6 = (h - std::floor(h)) * 6.0;
    const int i = static_cast<int>(std::floor(h6));
    const double f = h6 - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r = v, g = p, b = q; // i = 5
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: break;
    }
    rgb[0] = channel(r);
    rgb[1] = channel(g);
    rgb[2] = channel(b);
}

moxx::Texture::PixelFormat paletteFormat(GDALColorTableH table) {
    if (GDALGetPaletteInterpretation(table) != GPI_RGB)
        return moxx::Texture::RGB8;
    const int count = GDALGetColorEntryCount(table);
    for (int i = 0; i < count; ++i)
        if (GDALGetColorEntry(table, i)->c4 < 255)
            return moxx::Texture::RGBA8;
    return moxx::Texture::RGB8;
}

void applyPalette(GDALColorTableH table, RasterPixels& raster) {
    const moxx::Texture::PixelFormat format = paletteFormat(table);
    const std::size_t channels = format == moxx::Texture::RGBA8 ? 4 : 3;
    const GDALPaletteInterp interpretation = GDALGetPaletteInterpretation(table);
    const int count = GDALGetColorEntryCount(table);
    std::uint8_t colours[256][4];
    for (int index = 0; index < 256; ++index) {
        if (index < count) {
            entryColour(interpretation, *GDALGetColorEntry(table, index), colours[index]);
        } else {
            // Indexes past the palette's end become opaque greys, so every byte value finds a
            // colour: with 16 entries, index 200 gives 200, 200, 200.
            colours[index][0] = colours[index][1] = colours[index][2] = static_cast<std::uint8_t>(index);
            colours[index][3] = 255;
        }
    }
    const std::size_t pixels = static_cast<std::size_t>(raster.width) * raster.height;
    auto out = std::make_unique<std::uint8_t[]>(pixels * channels);
    for (std::size_t i = 0; i < pixels; ++i)
        for (std::size_t c = 0; c < channels; ++c)
            out[i * channels + c] = colours[raster.data[i]][c];
    raster.data = std::move(out);
    raster.format = format;
}

} // namespace textures::gdal
