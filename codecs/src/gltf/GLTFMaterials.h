#pragma once

// glTF materials as materials of the PBR shader: metallic-roughness, the alpha modes, the
// specular-glossiness extension's diffuse values, and which texture-coordinate set feeds which
// UV set of the mesh.

#include "gltf/GLTFDocument.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace mox {
class Cache;
}
namespace moxx {
class MaterialBuilder;
class ResolveMap;
class Texture;
} // namespace moxx

namespace gltfdecode {

// Per UV set 0 to 9 of the mesh: the glTF texture-coordinate set that fills it, -1 for none.
using UVSetMapping = std::array<std::int32_t, 10>;

// The textures of one decode call by resolved URI text, shared by all its materials.
using TextureTable = std::map<std::wstring, std::shared_ptr<moxx::Texture>>;

struct MaterialContext {
    const fx::gltf::Document& document;
    TextureTable& textures;
    mox::Cache* cache;
    const std::wstring& key;
    const moxx::ResolveMap* resolveMap;
    std::wstring& warnings;
};

// False after a failure, which is reported in warnings.
bool translateMaterial(moxx::MaterialBuilder& builder, UVSetMapping& mapping, const fx::gltf::Material& material,
                       const MaterialContext& context);

} // namespace gltfdecode
