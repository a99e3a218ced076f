/*
 * Turns one material into a glTF material, together with the textures and images it refers to.
 * addMaterial decides channel by channel whether a source texture can be used as it is, through
 * addTexture, or whether several sources must first be composed into a new picture. Both routes
 * end in addImage, which adds a texture and an image entry together and puts the PNG bytes into
 * the last buffer or into a file of their own. The texture cache, the name sets and the options
 * live in exportState, which must exist before any of this runs. For GLB the images must be added
 * before the first mesh is laid out, because they make the buffer's data grow.
 */
#include "gltf/GLTFEncoder.h"

#include "common/TextureComposition.h"
#include "common/TextureExport.h"
#include "mox/OutputCallbacks.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

#include <algorithm>

namespace {

using common::TexturePtr;

// Compared exactly, case included. A material with another shader name loses its emissive,
// metallic, roughness and occlusion values in the export.
const std::wstring PBR_SHADER = L"TownforgePBRShader";

// Only the first element of a texture key counts, and only when it is set and valid.
TexturePtr firstValid(const std::vector<TexturePtr>& textures) {
    // The order of the tests matters: front() needs a list that is not empty, and isValid() a
    // pointer that is not null.
    if (textures.empty() || !textures.front() || !textures.front()->isValid())
        return TexturePtr();
    return textures.front();
}

// The largest width and height among the present textures.
common::TextureTarget targetOf(const TexturePtr& a, const TexturePtr& b) {
    // Width and height grow separately, so 512x1024 and 1024x256 give 1024x1024, a size neither
    // texture has. Two null textures would leave 0x0; the callers make sure one is present.
    common::TextureTarget target{0, 0, moxx::Texture::RGB8, L""};
    for (const TexturePtr& t : {a, b})
        if (t) {
            target.width = std::max(target.width, t->getWidth());
            target.height = std::max(target.height, t->getHeight());
        }
    return target;
}

// One texture: textures compare by the pixel block they share, which two keys of a material
// holding one texture do even where the key lists hold distinct objects.
bool sameTexture(const TexturePtr& a, const TexturePtr& b) {
    // Two absent textures do not count as the same one, so a true result also tells the caller
    // that both pointers can be used.
    return a && b && *a == *b;
}

// Any string other than the two tested, the empty one included, ends as Mask, and the caller then
// writes a cutoff too.
fx::gltf::Material::AlphaMode alphaModeOf(const std::wstring& mode) {
    if (mode == L"opaque")
        return fx::gltf::Material::AlphaMode::Opaque;
    if (mode == L"blend")
        return fx::gltf::Material::AlphaMode::Blend;
    return fx::gltf::Material::AlphaMode::Mask;
}

// Covers colour lists that are too short: {0.5} with fallback 1.0 gives 0.5, 1.0, 1.0 for the
// three components.
float component(const std::vector<double>& values, std::size_t i, double fallback) {
    return static_cast<float>(i < values.size() ? values[i] : fallback);
}

} // namespace

// Returns the index of the new entry in document.materials. The entry is appended before any
// texture is encoded, so it stays in the document if encoding throws.
std::int32_t GLTFEncoder::addMaterial(const std::shared_ptr<moxx::Material>& given, fx::gltf::Document& document) {
    // A mesh without a material is written with the defaults of a new one.
    const std::shared_ptr<moxx::Material> material = given ? given : moxx::MaterialBuilder().createShared();
    const moxx::Material& m = *material;
    document.materials.emplace_back();
    const auto index = static_cast<std::int32_t>(document.materials.size()) - 1;
    // Looks the entry up by index at each use, so no reference into the vector is kept across
    // calls that change the document. For the same reason the texture indices below are first
    // stored in a local.
    auto gltf = [&]() -> fx::gltf::Material& { return document.materials[static_cast<std::size_t>(index)]; };

    gltf().name = util::StringUtils::toUTF8(m.name());
    const std::vector<double>& diffuse = m.diffuseColor();
    gltf().pbrMetallicRoughness.baseColorFactor = {component(diffuse, 0, 1.0), component(diffuse, 1, 1.0),
                                                   component(diffuse, 2, 1.0), static_cast<float>(m.opacity())};
    gltf().doubleSided = true;
    gltf().alphaMode = alphaModeOf(m.opacitymap_mode());
    if (gltf().alphaMode == fx::gltf::Material::AlphaMode::Mask)
        gltf().alphaCutoff = static_cast<float>(m.opacitymap_cutoff());

    const TexturePtr d = firstValid(m.diffuseMap());
    const TexturePtr o = firstValid(m.opacityMap());
    std::int32_t baseColor = -1;
    // The diffuse texture is used unchanged in two cases: RGBA8 that is also the opacity map, or
    // RGB8 without an opacity map. RGBA8 without an opacity map fails both tests and is composed,
    // so its alpha channel is not taken over as opacity unasked.
    if (d && ((d->getFormat() == moxx::Texture::RGBA8 && sameTexture(o, d)) ||
              (d->getFormat() == moxx::Texture::RGB8 && !o))) {
        baseColor = addTexture(d, document);
    } else if (d || o) {
        common::TextureTarget target = targetOf(d, o);
        // A composed picture goes straight to addImage and is not entered in the texture cache,
        // which is keyed by source texture.
        baseColor = addImage(document, encodeTextureAsPNG(common::composeDiffuseOpacity(target, d, o)));
    }
    // Stays -1 when the material has neither map, which means no texture.
    gltf().pbrMetallicRoughness.baseColorTexture.index = baseColor;

    if (const TexturePtr n = firstValid(m.normalMap())) {
        const std::int32_t t = addTexture(n, document);
        gltf().normalTexture.index = t;
        gltf().normalTexture.scale = 1.0f;
    }

    if (m.shader() == PBR_SHADER) {
        if (const TexturePtr e = firstValid(m.emissiveMap())) {
            const std::int32_t t = addTexture(e, document);
            gltf().emissiveTexture.index = t;
        }
        const std::vector<double>& emissive = m.emissiveColor();
        gltf().emissiveFactor = {component(emissive, 0, 0.0), component(emissive, 1, 0.0), component(emissive, 2, 0.0)};
        gltf().pbrMetallicRoughness.metallicFactor = static_cast<float>(m.metallic());
        gltf().pbrMetallicRoughness.roughnessFactor = static_cast<float>(m.roughness());
        const TexturePtr metal = firstValid(m.metallicMap());
        const TexturePtr rough = firstValid(m.roughnessMap());
        const TexturePtr occlusion = firstValid(m.occlusionMap());
        // glTF reads roughness from green and metallic from blue of a single picture, so a texture
        // shared by both keys needs no composing.
        if (sameTexture(metal, rough)) {
            const std::int32_t t = addTexture(metal, document);
            gltf().pbrMetallicRoughness.metallicRoughnessTexture.index = t;
        } else if (metal || rough) {
            common::TextureTarget target = targetOf(metal, rough);
            // glTF reads occlusion from red, so it can share the picture, but only at exactly the
            // target size. With metallic 512x512 and roughness 1024x1024 the target is 1024x1024:
            // an occlusion map of that size is packed in, one of 512x512 is left to the step after
            // this block.
            if (occlusion && occlusion->getWidth() == target.width && occlusion->getHeight() == target.height) {
                const std::int32_t t = addImage(document, encodeTextureAsPNG(common::composeOcclusionRoughnessMetallic(
                                                              target, occlusion, rough, metal)));
                gltf().pbrMetallicRoughness.metallicRoughnessTexture.index = t;
                gltf().occlusionTexture.index = t;
                gltf().occlusionTexture.strength = 1.0f;
            } else {
                const std::int32_t t = addImage(document, encodeTextureAsPNG(common::composeOcclusionRoughnessMetallic(
                                                              target, nullptr, rough, metal)));
                gltf().pbrMetallicRoughness.metallicRoughnessTexture.index = t;
            }
        }
        // A negative index means occlusion was not packed above: its size differed, metallic and
        // roughness were one texture, or both were absent. Without this test a packed map would be
        // written a second time.
        if (occlusion && gltf().occlusionTexture.index < 0) {
            const std::int32_t t = addTexture(occlusion, document);
            gltf().occlusionTexture.index = t;
            gltf().occlusionTexture.strength = 1.0f;
        }
    } else {
        // Both factors are set because glTF's default metallic factor is 1, which would show these
        // materials as metal.
        gltf().pbrMetallicRoughness.metallicFactor = 0.0f;
        gltf().pbrMetallicRoughness.roughnessFactor = 1.0f;
    }

    // Has to come last, since it reads the final indices. Channels that share a picture report the
    // same image name, and channels without a texture an empty one.
    if (State& s = *exportState; s.statistics) {
        const fx::gltf::Material& written = gltf();
        s.statistics->setTextureColumn(L"baseColorTexture",
                                       textureImageName(document, written.pbrMetallicRoughness.baseColorTexture.index));
        s.statistics->setTextureColumn(
            L"metallicRoughnessTexture",
            textureImageName(document, written.pbrMetallicRoughness.metallicRoughnessTexture.index));
        s.statistics->setTextureColumn(L"normalTexture", textureImageName(document, written.normalTexture.index));
        s.statistics->setTextureColumn(L"emissiveTexture", textureImageName(document, written.emissiveTexture.index));
        s.statistics->setTextureColumn(L"occlusionTexture", textureImageName(document, written.occlusionTexture.index));
    }
    return index;
}

// Encodes a texture once per export state and returns the same index for later uses. The cache
// entry is made only after addImage succeeds, so a failed encoding leaves none behind.
std::int32_t GLTFEncoder::addTexture(const std::shared_ptr<moxx::Texture>& texture, fx::gltf::Document& document) {
    State& s = *exportState;
    const auto found = s.textures.find(texture);
    if (found != s.textures.end())
        return found->second;
    const std::int32_t index = addImage(document, encodeTextureAsPNG(texture));
    s.textures.emplace(texture, index);
    return index;
}

std::vector<std::uint8_t> GLTFEncoder::encodeTextureAsPNG(const std::shared_ptr<moxx::Texture>& texture) {
    // The callbacks object is released through its own destroy(), also when the export below
    // throws.
    struct Destroy {
        void operator()(mox::MemoryOutputCallbacks* c) const { c->destroy(); }
    };
    const std::unique_ptr<mox::MemoryOutputCallbacks, Destroy> memory(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_NATIVE, nullptr));
    if (!memory)
        throw moxx::StatusException(mox::STATUS_OUT_OF_MEM);
    // These names serve only the export into memory. They are separate from the document's
    // namespaces, from which addImage takes the real image name.
    moxx::DefaultNamePreparator names(L"_", L"_");
    const auto ns = names.newNamespace();
    const std::uint8_t png = common::TF_PNG;
    common::exportTexture(texture, *memory, names, ns, L"", 0, &png);
    std::size_t size = 0;
    // An export that produced no block leaves the pointer null and ends as STATUS_ENCODE_FAILED
    // instead of as an empty image.
    const std::uint8_t* bytes = memory->getNumBlocks() > 0 ? memory->getBlock(0, &size) : nullptr;
    if (bytes == nullptr)
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

// Returns the index of the texture, not of the image; materials refer to textures, and the
// texture's source leads to the image.
std::int32_t GLTFEncoder::addImage(fx::gltf::Document& document, const std::vector<std::uint8_t>& bytes) {
    State& s = *exportState;
    document.textures.emplace_back();
    document.images.emplace_back();
    const auto textureIndex = static_cast<std::int32_t>(document.textures.size()) - 1;
    const auto imageIndex = static_cast<std::int32_t>(document.images.size()) - 1;
    document.textures.back().source = imageIndex;
    const std::wstring name = documentName(L"", s.namespaces[State::NS_IMAGES]);
    fx::gltf::Image& image = document.images.back();
    image.name = util::StringUtils::toUTF8(name);
    if (s.options.outputFormat == GLTF_GLB_WITH_SINGLE_BUFFER) {
        if (document.buffers.empty())
            document.buffers.emplace_back();
        fx::gltf::Buffer& buffer = document.buffers.back();
        // Images and the geometry after them start at multiples of 4.
        const std::size_t start = buffer.data.size();
        // Rounds the end up to a multiple of 4, so the next start is aligned as well. With start 8
        // and 5 bytes the buffer grows to 16; the view below still says 5, which keeps the 3 zero
        // bytes out of the PNG.
        buffer.data.resize((start + bytes.size() + 3) & ~std::size_t(3), 0);
        std::copy(bytes.begin(), bytes.end(), buffer.data.begin() + static_cast<std::ptrdiff_t>(start));
        buffer.byteLength = static_cast<std::uint32_t>(buffer.data.size());
        fx::gltf::BufferView view;
        view.buffer = static_cast<std::int32_t>(document.buffers.size()) - 1;
        view.byteOffset = static_cast<std::uint32_t>(start);
        view.byteLength = static_cast<std::uint32_t>(bytes.size());
        document.bufferViews.push_back(view);
        // An embedded image has no uri, so glTF requires its type to be given next to the buffer
        // view.
        image.mimeType = "image/png";
        image.bufferView = static_cast<std::int32_t>(document.bufferViews.size()) - 1;
    } else {
        writeImageFile(image, name, bytes);
    }
    return textureIndex;
}

// Follows texture to image to name. An index out of range at either step, such as -1 for no
// texture, gives an empty string.
std::wstring GLTFEncoder::textureImageName(const fx::gltf::Document& document, std::int32_t textureIndex) {
    if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= document.textures.size())
        return L"";
    const std::int32_t source = document.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= document.images.size())
        return L"";
    return util::StringUtils::fromUTF8(document.images[static_cast<std::size_t>(source)].name);
}
