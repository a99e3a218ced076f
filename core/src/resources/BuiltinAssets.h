#pragma once

#include "moxx/Geometry.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"

#include <cstdint>
#include <memory>
#include <string>

namespace util {
class Material;
class Texture;
} // namespace util

// Assets that need no file, addressed by "builtin:" URIs: the builtin textures, made once per
// URI text, and the builtin geometries, made once per name or parameter set; all are kept for the
// life of the process.
namespace BuiltinAssets {

// Segment counts above this make a name no builtin geometry, as do spheres with more than
// MAX_SPHERE_CELLS segments times rings: such requests would exhaust memory. A sphere's mesh takes
// about 300 bytes per cell and a derivation placing and encoding it up to 2.5 KB per cell, so the
// cap (256 x 256) keeps one sphere within about 20 MB built and 160 MB in use.
constexpr std::uint64_t MAX_SEGMENTS = 4096;
constexpr std::uint64_t MAX_SPHERE_CELLS = std::uint64_t(1) << 16;

// One row of the builtin texture table.
struct BuiltinTexture {
    const wchar_t* name;
    std::uint32_t width;
    std::uint32_t height;
    moxx::Texture::PixelFormat format;
    const std::uint8_t* pixels; // null: made by the generator
};

// "sphere_<N>_<M>" with N >= 3 and M >= 2 (both within the bounds above). Numbers are read as
// whole texts: trailing characters make them 0; no digits at all throw std::invalid_argument,
// more than 64 bits std::out_of_range.
bool parseSphereName(const std::wstring& path, std::uint64_t* n = nullptr, std::uint64_t* m = nullptr);
// True for "cube", "cube:notex", "sphere_N_M", "cylinder_N", "cone_N" (N >= 3), the three quads
// "quad_xy", "quad_yz", "quad_zx", "disk_xy_N", "disk_yz_N", "disk_zx_N" (N >= 3), "unknownasset"
// and "donut" under the scheme "builtin". Same number rules as parseSphereName.
bool isBuiltinGeometry(const moxx::URI& uri);
// The shared geometry of the name; the cube for anything isBuiltinGeometry refuses (apart from
// the number conversion's exceptions). The first request decides the URI a geometry carries.
std::shared_ptr<moxx::Geometry> getBuiltinGeometry(const std::shared_ptr<moxx::URI>& uri);
// Sets element 0 of the material's "diffuseMap" to the texture, recorded under the URI text.
void setColormapTexture(util::Material& material, const std::shared_ptr<const util::Texture>& texture,
                        const std::wstring& uri);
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
