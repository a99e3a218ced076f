#pragma once

#include "vistel/VistelJson.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
class SimpleOutputCallbacks;
} // namespace mox
namespace moxx {
class Material;
class Texture;
} // namespace moxx

// How texture entries are encoded: mode is the textureEnable value (0 SKIP, 1
// TRY_TO_REUSE_SOURCE, 2 REENCODE), maxDimension 0 means no limit, forcedFormat 0 chooses by the
// texture.
struct VistelTextureSettings {
    std::int32_t mode = 2;
    std::int32_t maxDimension = 2048;
    double scalingFactor = 1.0;
    double quality = 1.0;
    std::int32_t compression = 6;
    std::uint8_t forcedFormat = 0;
};

// Textures by content, so equal textures share one entry and one id.
struct TextureContentLess {
    bool operator()(const std::shared_ptr<moxx::Texture>& a, const std::shared_ptr<moxx::Texture>& b) const;
};
using VistelTextureMap = std::map<std::shared_ptr<moxx::Texture>, std::wstring, TextureContentLess>;

// The material entry; "map" names the first diffuse texture's id unless the mode is SKIP.
void writeVistelMaterial(const VistelTextureSettings& settings, VistelWriter& writer, const moxx::Material& material,
                         const VistelTextureMap& textures);

// ".png" PNG; ".jpg", ".jpeg", ".jpe" JPEG (letter case ignored); any other extension PNG for
// RGBA8 and JPEG otherwise.
const std::wstring& selectVistelTextureEncoder(const moxx::Texture& texture);

// Writes the texture as one block: the source file's bytes when they may be reused, else the
// texture re-encoded. Failed opens, writes and closes throw StatusException with their status.
void encodeVistelTexture(const std::shared_ptr<moxx::Texture>& texture, mox::SimpleOutputCallbacks& callbacks,
                         const VistelTextureSettings& settings, const mox::AttributeMap* options);

// The texture entry: the encoded image as a base64 data URI.
void writeVistelTexture(const VistelTextureSettings& settings, VistelWriter& writer,
                        const std::shared_ptr<moxx::Texture>& texture);
