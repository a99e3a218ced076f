#pragma once

#include "moxx/NamePreparator.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
class SimpleOutputCallbacks;
} // namespace mox
namespace moxx {
class Texture;
class URI;
} // namespace moxx

// Texture export for the geometry encoders: a texture encoder of the library writes each texture
// through the caller's output callbacks under a legal, unique file name. Nothing is remembered
// between calls; uniqueness comes only from the caller's namespace.
namespace common {

// Forced format codes (low 8 bits count): 0 chooses by the texture, 1 JPEG, 2 PNG, 3 TIFF, 4 DXT.
enum TextureFormat : std::uint8_t { TF_AUTO = 0, TF_JPG = 1, TF_PNG = 2, TF_TIFF = 3, TF_DXT = 4 };

// Exports the texture and answers the file name written. existingFiles 0 overwrites, any other
// value skips an existing file. prefix names in-memory textures (prefix + "_" + name).
// StatusException 30 for an empty or invalid texture, 20 (logged) when the chosen encoder is
// not registered; std::invalid_argument "unsupported format" for a forced code above 4.
std::wstring exportTexture(const std::shared_ptr<moxx::Texture>& texture, mox::SimpleOutputCallbacks& callbacks,
                           moxx::NamePreparator& preparator, const moxx::NamePreparator::NamespaceInfoPtr& ns,
                           const std::wstring& prefix, std::int32_t existingFiles, const std::uint8_t* forcedFormat);

// Runs one texture encoder on the texture under name as it is; answers the validated
// "textureName".
std::wstring encodeTexture(const std::shared_ptr<moxx::Texture>& texture, const std::wstring& encoderId,
                           mox::SimpleOutputCallbacks& callbacks, const std::wstring& name,
                           std::int32_t existingFiles);

const std::wstring& textureEncoderIDForFormat(std::uint8_t format);
// By the URI's extension among the registered texture encoders (highest merit, then first
// identifier), else PNG for ".png", JPEG for RGB8 and GREY8, PNG for the rest.
std::wstring selectTextureEncoderID(const moxx::Texture& texture);
// "textureName", "textureFlipH" true and "existingFiles", validated against the encoder's
// defaults; the caller destroys the map.
const mox::AttributeMap* createTextureEncoderOptions(const std::wstring& encoderId, const std::wstring& name,
                                                     std::int32_t existingFiles);

// The naming steps of exportTexture, in its order.
std::wstring textureBaseName(const moxx::URI& uri, const std::wstring& prefix);
std::wstring textureSourceName(const moxx::Texture& texture, const std::wstring& prefix);
// extension when the encoder lists it, else the encoder's first extension (also for an empty
// extension, so a file always gets a suffix).
std::wstring chooseTextureExtension(const std::wstring& encoderId, const std::wstring& extension);
// "/" + name through a file URI with the extension replaced: '#' and '?' stay part of the name.
std::wstring textureFileName(const std::wstring& name, const std::wstring& extension);

} // namespace common
