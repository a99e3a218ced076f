#pragma once

#include "moxx/Geometry.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"

#include <cstdint>
#include <memory>
#include <string>

// Assets that need no file, addressed by "builtin:" URIs: the builtin textures, made once per
// URI text and kept for the life of the process.
namespace BuiltinAssets {

// One row of the builtin texture table.
struct BuiltinTexture {
    const wchar_t* name;
    std::uint32_t width;
    std::uint32_t height;
    moxx::Texture::PixelFormat format;
    const std::uint8_t* pixels; // null: made by the generator
};

bool isBuiltinGeometry(const moxx::URI& uri);
// Call only after isBuiltinGeometry accepted the URI.
std::shared_ptr<moxx::Geometry> getBuiltinGeometry(const std::shared_ptr<moxx::URI>& uri);
// The table row whose name is the URI's path (scheme "builtin", exact case), or null.
const BuiltinTexture* findBuiltinTexture(const moxx::URI& uri);
// The texture of the URI, one object per URI text, each with its own copy of the pixels.
// std::runtime_error "BuiltinAssets::getBuiltinTexture: illegal URI '<uri>'." for a name
// without row.
std::shared_ptr<moxx::Texture> getBuiltinTexture(const std::shared_ptr<moxx::URI>& uri);

// "builtin:unknowntexture.png" and "builtin:unknownasset", one object each for the process.
std::shared_ptr<moxx::URI> unknownTextureURI();
std::shared_ptr<moxx::URI> unknownAssetURI();

} // namespace BuiltinAssets
