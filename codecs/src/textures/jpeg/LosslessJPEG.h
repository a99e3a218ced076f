#pragma once

#include "util/common/FreeingSizedData.h"

#include <cstddef>
#include <cstdint>

// Rewrites JPEG data on its DCT coefficients, without decoding the pixels: a vertical flip, or
// the same coefficients under a JFIF header without the EXIF block. Built on libjpeg's public
// coefficient interface.
namespace textures::jpeg {

enum class Transform : int { NONE = 0, FLIP_V = 2 };

// The rewritten JPEG; empty on any libjpeg error, for a flip that would leave partial iMCU rows
// (the image height is not a whole number of them) and for other transform codes.
util::FreeingSizedData transformJPEG(const std::uint8_t* data, std::size_t size, int transform, bool forceJFIF);

// Each false for empty data and on any libjpeg error.
bool isDecodableJPEG(const std::uint8_t* data, std::size_t size);
bool hasAPP1Marker(const std::uint8_t* data, std::size_t size);
bool startsWithAPP0(const std::uint8_t* data, std::size_t size);

} // namespace textures::jpeg
