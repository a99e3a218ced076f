#pragma once

#include "moxx/Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The pixels of the builtin textures. The three 256 x 256 RGB8 images are painted by this code
// (letters from a small bitmap font of its own) into process-wide blocks on first use; rows are
// stored bottom-up, so row 0 is texture coordinate v = 0.
namespace BuiltinAssets {

constexpr std::uint32_t IMAGE_SIZE = 256;
constexpr std::size_t IMAGE_BYTES = std::size_t(IMAGE_SIZE) * IMAGE_SIZE * 3;

// White, "Unknown" / "Texture" in black, border quarters red, green, cyan and violet.
const std::uint8_t* unknownTexturePixels();
// White, "Unknown" / "Asset" in black, black border.
const std::uint8_t* unknownAssetPixels();
// White, the coloured quarter border, "u=0 v=0", "u=1 v=0", "u=0 v=1" and "u=1 v=1" in their
// corners, a cross of four coloured arms at the centre.
const std::uint8_t* uvTestPixels();

// width x height pixels of the format's size: all bytes 0 where (x / 8 + y / 8) is even, 255
// elsewhere, so row 0 starts with eight dark pixels.
std::unique_ptr<std::uint8_t[]> makeCheckerboard(std::uint32_t width, std::uint32_t height,
                                                 moxx::Texture::PixelFormat format);

} // namespace BuiltinAssets
