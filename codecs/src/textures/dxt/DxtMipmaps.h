#pragma once

#include <cstdint>
#include <vector>

// The mipmap chain of a BGRA8 image, made by our code because the packaged texture tools
// generate mipmaps without keeping the alpha-test coverage.
namespace textures::dxt {

struct MipLevel {
    int width;
    int height;
    std::vector<std::uint8_t> bgra;
};

// 1 + floor(log2(max(w, h))) levels.
int mipmapCount(int width, int height);

// Share of texels whose alpha / 255 exceeds 0.5.
double alphaCoverage(const std::vector<std::uint8_t>& bgra);

// The level of max(1, w / 2) x max(1, h / 2) by an area-weighted box filter.
MipLevel nextMipmap(const MipLevel& level);

// Scales the level's alpha by the factor whose coverage comes closest to the given one.
void scaleAlphaToCoverage(MipLevel& level, double coverage);

// Level 0 (the image itself) and every smaller level, alpha kept at level 0's coverage.
std::vector<MipLevel> buildMipmapChain(MipLevel base);

} // namespace textures::dxt
