/*
 * Translates one glTF material into builder attributes and records which texture-coordinate set
 * each map reads. Plain factors go straight from translateMaterial to the builder, while a texture
 * index passes through imageKey to a key and through resolveMaterialTexture to a texture. The
 * texture table in the context is shared state, so a texture resolved for one material is reused
 * by the next. The specular-glossiness extension comes last because its diffuse values replace
 * those set before it.
 */
#include "gltf/GLTFMaterials.h"

#include "gltf/GLTFBufferLoading.h"
#include "gltf/GLTFContainer.h"
#include "moxx/DataBackend.h"
#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <utility>

namespace gltfdecode {

namespace {

using TextureReference = std::pair<std::wstring, std::shared_ptr<moxx::Texture>>;

std::wstring wide(const std::string& utf8) {
    return util::StringUtils::fromUTF8(utf8);
}

// The key under which image i is resolved; empty (after a logged warning) when it has none.
std::wstring imageKey(std::int32_t textureIndex, const MaterialContext& context) {
    // Follows the index from texture to source image with a range check at each hop. With two
    // textures, index 5 yields source -1 and ends in the same warning as a texture whose own
    // source is negative.
    const fx::gltf::Document& document = context.document;
    const bool textureKnown = textureIndex >= 0 && static_cast<std::size_t>(textureIndex) < document.textures.size();
    const std::int32_t source = textureKnown ? document.textures[static_cast<std::size_t>(textureIndex)].source : -1;
    if (source < 0 || static_cast<std::size_t>(source) >= document.images.size()) {
        moxx::LogWarning("glTF decoder: Image is not correctly specified");
        return {};
    }
    const fx::gltf::Image& image = document.images[static_cast<std::size_t>(source)];
    // Without a uri the image has to sit in a buffer view. Its key is built from the image index,
    // not the texture index, so two textures showing the same image share one key.
    if (image.uri.empty()) {
        if (image.bufferView >= 0 && !image.mimeType.empty())
            return context.key + L"/" + embeddedImageName(source);
        moxx::LogWarning("glTF decoder: Image is not correctly specified");
        return {};
    }
    // Has to come before the relative key is formed, which would otherwise take the base64 text
    // for a path.
    if (isBase64Image(image)) {
        moxx::LogWarning("glTF decoder: Embedded base64-encoded images are not supported");
        return {};
    }
    return moxx::ResolveMap::anchorRelativeKey(context.key, wide(image.uri));
}

// The table is searched by the resolved URI text, or by the key when there is no URI, so two keys
// that lead to one URI share a texture. Whatever resolveTexture returns is stored, a null
// included, so a table key is resolved once per table. The pair carries the original key, not the
// table key.
TextureReference resolveMaterialTexture(std::int32_t textureIndex, const MaterialContext& context) {
    const std::wstring key = imageKey(textureIndex, context);
    const std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(context.resolveMap, key);
    const std::wstring tableKey = uri ? uri->getWideString() : key;
    auto found = context.textures.find(tableKey);
    if (found == context.textures.end())
        found = context.textures
                    .emplace(tableKey, moxx::DataBackend::resolveTexture(context.cache, key, context.resolveMap,
                                                                        &context.warnings))
                    .first;
    return {key, found->second};
}

// A null texture counts as not RGBA8, so no opacity map is set for it.
bool isRGBA8(const TextureReference& texture) {
    return texture.second && texture.second->getFormat() == moxx::Texture::RGBA8;
}

// The item index is fixed at 0, so a second call with the same key addresses the same slot; the
// extension's diffuse texture relies on this to replace the base colour texture.
void setItem(moxx::MaterialBuilder& builder, const wchar_t* key, const TextureReference& texture) {
    builder.setTextureArrayItem(key, 0, texture.second, texture.first);
}

// Opacity is written in every mode, opaque included, and clamped: 1.5 becomes 1.0 and -0.2 becomes
// 0.0. The cutoff goes out unclamped and for mask alone. An unknown mode leaves "opacitymap.mode"
// unset and adds a warning, but the material still succeeds.
void setAlphaMode(moxx::MaterialBuilder& builder, fx::gltf::Material::AlphaMode alphaMode, float alphaCutoff,
                  float opacity, std::wstring& warnings) {
    builder.setFloat(L"opacity", std::clamp(static_cast<double>(opacity), 0.0, 1.0));
    switch (alphaMode) {
    case fx::gltf::Material::AlphaMode::Opaque: builder.setString(L"opacitymap.mode", L"opaque"); break;
    case fx::gltf::Material::AlphaMode::Mask:
        builder.setString(L"opacitymap.mode", L"mask");
        builder.setFloat(L"opacitymap.cutoff", alphaCutoff);
        break;
    case fx::gltf::Material::AlphaMode::Blend: builder.setString(L"opacitymap.mode", L"blend"); break;
    default: warnings += L"glTF decoder: Alpha Mode enum value not handled.\n";
    }
}

void applySpecularGlossiness(moxx::MaterialBuilder& builder, UVSetMapping& mapping, const nlohmann::json& extension,
                             const fx::gltf::Material& material, const MaterialContext& context) {
    if (const nlohmann::json* texture = fx::gltf::findMember(extension, "diffuseTexture")) {
        if (const nlohmann::json* index = fx::gltf::findMember(*texture, "index")) {
            const TextureReference t = resolveMaterialTexture(fx::gltf::readInt32(*index, "index"), context);
            setItem(builder, L"diffuseMap", t);
            if (isRGBA8(t))
                setItem(builder, L"opacityMap", t);
            mapping[0] = material.pbrMetallicRoughness.baseColorTexture.texCoord;
        }
    }
    if (const nlohmann::json* factor = fx::gltf::findMember(extension, "diffuseFactor")) {
        // Checked before reading because get<double> throws on text, which would fail the whole
        // material. A malformed factor is passed over and leaves the base colour in place.
        if (factor->is_array() && factor->size() == 4 &&
            std::all_of(factor->begin(), factor->end(), [](const nlohmann::json& v) { return v.is_number(); })) {
            std::vector<double> colour;
            for (const nlohmann::json& v : *factor)
                colour.push_back(v.get<double>());
            builder.setFloatArray(L"diffuseColor", colour);
        }
    }
    // Reported but not resolved; the material still counts as translated.
    if (const nlohmann::json* texture = fx::gltf::findMember(extension, "specularGlossinessTexture"))
        if (fx::gltf::findMember(*texture, "index") != nullptr)
            context.warnings += L"glTF decoder: specularGlossinessTexture is not supported.\n";
}

} // namespace

// Writes as it goes, so after a false result the builder and mapping hold whatever was set before
// the failure. Slots of mapping without a texture are not touched, so the caller has to fill them
// with -1 beforehand.
bool translateMaterial(moxx::MaterialBuilder& builder, UVSetMapping& mapping, const fx::gltf::Material& material,
                       const MaterialContext& context) {
    try {
        const fx::gltf::Material::PBRMetallicRoughness& pbr = material.pbrMetallicRoughness;
        builder.setString(L"name", wide(material.name));
        builder.setString(L"shader", L"TownforgePBRShader");
        // The base colour factor is split: {0.8, 0.2, 0.1, 0.5} gives the diffuse colour {0.8,
        // 0.2, 0.1} here and the opacity 0.5 in setAlphaMode.
        builder.setFloatArray(L"diffuseColor", {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2]});
        setAlphaMode(builder, material.alphaMode, material.alphaCutoff, pbr.baseColorFactor[3], context.warnings);
        // Only -1 means that no texture was given; another bad index goes on to imageKey and is
        // logged there.
        if (pbr.baseColorTexture.index != -1) {
            const TextureReference t = resolveMaterialTexture(pbr.baseColorTexture.index, context);
            setItem(builder, L"diffuseMap", t);
            // Decided by the texture's format, not by the alpha mode, so an opaque material can
            // carry an opacity map as well.
            if (isRGBA8(t))
                setItem(builder, L"opacityMap", t);
            // The slot numbers are fixed per map: 0 diffuse, 5 normal, 6 emissive, 7 occlusion, 8
            // roughness and 9 metallic. A texCoord of 1 here means that UV set 0 of the mesh is
            // filled from the glTF set 1.
            mapping[0] = pbr.baseColorTexture.texCoord;
        }
        builder.setFloat(L"metallic", pbr.metallicFactor);
        builder.setFloat(L"roughness", pbr.roughnessFactor);
        if (pbr.metallicRoughnessTexture.index != -1) {
            // One texture for both keys; its channels are not split.
            const TextureReference t = resolveMaterialTexture(pbr.metallicRoughnessTexture.index, context);
            setItem(builder, L"metallicMap", t);
            mapping[9] = pbr.metallicRoughnessTexture.texCoord;
            setItem(builder, L"roughnessMap", t);
            mapping[8] = pbr.metallicRoughnessTexture.texCoord;
        }
        builder.setFloatArray(L"emissiveColor",
                              {material.emissiveFactor[0], material.emissiveFactor[1], material.emissiveFactor[2]});
        if (material.emissiveTexture.index != -1) {
            setItem(builder, L"emissiveMap", resolveMaterialTexture(material.emissiveTexture.index, context));
            mapping[6] = material.emissiveTexture.texCoord;
        }
        if (material.normalTexture.index != -1) {
            const TextureReference t = resolveMaterialTexture(material.normalTexture.index, context);
            // A single texture, unlike the other maps, which are items of texture arrays.
            builder.setTexture(L"normalMap", t.second, t.first);
            mapping[5] = material.normalTexture.texCoord;
            if (!(material.normalTexture.scale == 1.0f))
                context.warnings += L"glTF decoder: Normal texture scale is not supported.\n";
        }
        if (material.occlusionTexture.index != -1) {
            setItem(builder, L"occlusionMap", resolveMaterialTexture(material.occlusionTexture.index, context));
            mapping[7] = material.occlusionTexture.texCoord;
            if (!(material.occlusionTexture.strength == 1.0f))
                context.warnings += L"glTF decoder: Occlusion texture strength is not supported.\n";
        }
        // findMember answers null for an absent member and for a parent that is not an object, so
        // a material without extensions falls through.
        if (const nlohmann::json* extensions = fx::gltf::findMember(material.extensionsAndExtras, "extensions"))
            if (const nlohmann::json* specGloss = fx::gltf::findMember(*extensions, "KHR_materials_pbrSpecularGlossiness"))
                applySpecularGlossiness(builder, mapping, *specGloss, material, context);
        return true;
    } catch (const std::exception& e) {
        // An extension index given as text, for example, throws in readInt32 and ends here as a
        // warning, so one bad material does not throw into the caller.
        context.warnings += L"glTF decoder: " + wide(e.what()) + L"\n";
    } catch (...) {
        context.warnings += L"glTF decoder: unknown exception.\n";
    }
    return false;
}

} // namespace gltfdecode
