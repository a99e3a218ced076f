#pragma once

#include "moxx/Geometry.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"

#include <cstdint>
#include <memory>

// Assets that need no file, addressed by "builtin:" URIs. The registry knows no name yet: every
// lookup answers "not builtin", so the data backend reports each builtin URI as not found.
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
// The table row of the URI, or null.
const BuiltinTexture* findBuiltinTexture(const moxx::URI& uri);
// std::runtime_error "BuiltinAssets::getBuiltinTexture: illegal URI '<uri>'." for a name
// without row.
std::shared_ptr<moxx::Texture> getBuiltinTexture(const std::shared_ptr<moxx::URI>& uri);

} // namespace BuiltinAssets
