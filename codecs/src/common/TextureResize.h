#pragma once

#include "common/TexturePixels.h"

#include <cstdint>
#include <string>

namespace mox {
class AttributeMap;
class Callbacks;
} // namespace mox

// Scaling through the RAW texture encoder, which writes one byte per channel of the scaled image
// in one block. Its output is checked to be exactly that long before it is used.
namespace common {

// What a texture is brought to by the composition.
struct TextureTarget {
    std::uint32_t width;
    std::uint32_t height;
    moxx::Texture::PixelFormat format; // set by the composition: RGB8 or RGBA8
    std::wstring name;                  // put into the texture's URI; empty for none
};

extern const std::wstring RAW_ENCODER_ID;

// Validated RAW options with "textureFixedDimensions" [w, h]; the caller destroys the map.
const mox::AttributeMap* createFixedDimensionsOptions(std::uint32_t width, std::uint32_t height);

// The texture scaled to w x h in the 8-bit format of its channel count. RAW encoder failures come
// back as StatusException with the same status and no message.
TexturePtr resizeTextureToMemory(const TexturePtr& texture, std::uint32_t width, std::uint32_t height);

// Runs the RAW encoder on the texture (converted to 8 bits first) into callbacks at the target's
// size.
void encodeRawFixedSize(mox::Callbacks& callbacks, const TexturePtr& texture, const TextureTarget& target);

// The texture itself when it has the target's size (or is empty), else a scaled 8-bit copy.
TexturePtr resizeTexture(const TextureTarget& target, const TexturePtr& texture);

// util::RuntimeErrorST "raw texture encoder wrote %1% bytes, expected %2%" unless size equals
// w x h x channels.
void checkRawOutput(std::uint64_t size, std::uint32_t width, std::uint32_t height, moxx::Texture::PixelFormat format);

} // namespace common
