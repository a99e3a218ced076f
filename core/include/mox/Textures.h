#pragma once

#include "mox/API.h"
#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/Callbacks.h"
#include "mox/Status.h"

#include <cstddef>
#include <cstdint>

namespace mox {

// The metadata of the texture the URI names (resolved through the cache) as a new attribute map
// owned by the caller (released with destroy()): "width", "height", "format" and the other keys
// of the texture. Null on failure; 34 before start-up and after shutdown.
MOX_CORE_API const AttributeMap* createTextureMetadata(const wchar_t* textureURI, Cache* cache = nullptr,
                                                       Status* status = nullptr);

// Copies the pixels of the texture the URI names (resolved through the cache) into buffer when
// it holds at least width x height x bytes per pixel bytes; 41 "Buffer to small." otherwise,
// with the buffer untouched. Works in every library state for textures the cache already holds.
MOX_CORE_API Status getTexturePixeldata(const wchar_t* textureURI, std::uint8_t* buffer, std::size_t bufferSize,
                                        Cache* cache = nullptr);

// Encodes one texture, described by the metadata keys "format" (e.g. "RGB8"), "width" and
// "height" (and optionally "offset", "scale", "noDataValue", "geoTransform", "unit",
// "projectionRef"), with the encoder of that identifier. 1 for a null argument, 23 for a missing
// key, 42 for an unknown format, 30 for a size at or below 0 or above 2^31 - 1 bytes.
MOX_CORE_API Status encodeTexture(const AttributeMap* textureMetadata, const std::uint8_t* pixels,
                                  const wchar_t* encoderId, const AttributeMap* encoderOptions,
                                  SimpleOutputCallbacks* callbacks);

} // namespace mox
