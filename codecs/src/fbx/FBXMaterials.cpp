// FBX materials and textures of a batch: one surface material per distinct material, one file
// texture per distinct use of a texture, texture files written once per encoder.
#include "fbx/FBXEncodeState.h"

#include "common/EncoderHelpers.h"
#include "common/MaterialTextureEnumerator.h"
#include "common/TextureExport.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include <cmath>
#include <filesystem>

namespace {

// Slots of the FBX encoder in writing order: bump, diffuse, normal, opacity, specular.
constexpr std::int32_t SLOT_BUMP = 0;
constexpr std::int32_t SLOT_DIFFUSE = 1;
constexpr std::int32_t SLOT_NORMAL = 2;
constexpr std::int32_t SLOT_OPACITY = 3;
constexpr std::int32_t SLOT_SPECULAR = 4;

// The single-precision 1e-6 widened; NaN counts as not below.
bool below(double value) {
    return value < static_cast<double>(1e-6f);
}

// Negative when a orders before b: numbers by value, NaN after every number, NaNs equal.
int compareTotal(double a, double b) {
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // A plain < would make NaN equivalent to every number, which breaks the strict weak ordering
    // that TextureKey needs as a map key.
    if (nanA || nanB)
        return nanA == nanB ? 0 : nanA ? 1 : -1;
    return a < b ? -1 : b < a ? 1 : 0;
}

// Missing components take the fallback and those past the third are ignored: {0.5} becomes (0.5,
// 0, 0) by default.
fbx::Vec3 vec3(const std::vector<double>& values, double fallback = 0.0) {
    fbx::Vec3 out{fallback, fallback, fallback};
    for (std::size_t i = 0; i < 3 && i < values.size(); ++i)
        out[i] = values[i];
    return out;
}

bool valid(const std::shared_ptr<moxx::Texture>& texture) {
    return texture && texture->isValid();
}

std::string joinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty())
        return util::StringUtils::toUTF8(name);
    return util::StringUtils::toUTF8((std::filesystem::path(folder) / name).wstring());
}

// Accepts both kinds of slash; a path that ends in one yields an empty name.
std::wstring lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return util::StringUtils::fromUTF8(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Finds or writes the file of a texture. An embedded texture goes to the temp folder and has a
// full path only; one written to the output also gets a relative name; one left in place keeps the
// path of its URI. The cache is filled last, so a failed export leaves no entry behind.
const TextureFiles& textureFiles(FBXEncodeState& state, const std::shared_ptr<moxx::Texture>& texture) {
    const auto known = state.textureFileCache.find(texture);
    if (known != state.textureFileCache.end())
        return known->second;
    const FBXEncodeOptions& opt = state.options;
    TextureFiles files;
    const std::shared_ptr<moxx::URI> uri = texture->getURI();
    // A texture must be written when textures are collected or when there is no file to point to,
    // that is, without a URI or with a scheme other than file. The last branch below may therefore
    // use uri without a null check.
    const bool write = opt.collectTextures || !uri || uri->getScheme() != moxx::URI::SCHEME_FILE;
    const std::int32_t existing = opt.skipExisting ? 1 : 0;
    if (write && opt.embedTextures) {
        // Embedding writes to the temp folder and collecting to the output, so the two exclude
        // each other. The conflict is raised at the first texture that is to be written, not when
        // the options are read.
        if (opt.collectTextures) {
            moxx::LogError("Encoder '%1%' : illegal combination of options %2% (%3%) and %4% (%5%).") %
                state.encoderId % "embedTextures" % opt.embedTextures % "collectTextures" % opt.collectTextures;
            throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
        }
        // Created for the first embedded texture and then kept in the state for the following
        // ones.
        if (!state.tempCallbacks) {
            mox::Status status = mox::STATUS_OK;
            mox::FileOutputCallbacks* callbacks = mox::FileOutputCallbacks::create(
                opt.tempPath.c_str(), mox::SimpleOutputCallbacks::SE_NATIVE, nullptr, &status);
            if (status != mox::STATUS_OK || callbacks == nullptr) {
                // The object is not yet held by an ObjectPtr here, so a failing status that comes
                // with an object needs an explicit destroy.
                if (callbacks != nullptr)
                    callbacks->destroy();
                moxx::LogError("Encoder '%1%' : cannot create callback object for writing temp files.") %
                    state.encoderId;
                // A null object with an OK status must not be thrown as OK, hence the substitute
                // error.
                throw moxx::StatusException(status != mox::STATUS_OK ? status : mox::STATUS_UNSPECIFIED_ERROR);
            }
            state.tempCallbacks = moxx::MOXUtils::ObjectPtr<mox::FileOutputCallbacks>(callbacks);
        }
        const std::wstring name = common::exportTexture(texture, *state.tempCallbacks, state.names,
                                                        state.textureFileNamespace, opt.baseName, existing, nullptr);
        files.fullPath = joinPath(opt.tempPath, name);
    } else if (write) {
        const std::wstring name = common::exportTexture(texture, *state.callbacks, state.names,
                                                        state.textureFileNamespace, opt.baseName, existing, nullptr);
        files.fullPath = joinPath(opt.outputPath, name);
        files.relativeName = util::StringUtils::toUTF8(name);
    } else {
        files.fullPath = util::StringUtils::toUTF8(uri->getPath());
    }
    return state.textureFileCache.emplace(texture, std::move(files)).first->second;
}

} // namespace

// Orders by texture content, then UV set, then the five transform values. Uses that compare equal
// share one file texture, so a value that createFileTextures takes from the key has to take part
// here. Two uses of one image that differ only in tu, say 0 and 0.5, get two file textures.
bool TextureKey::operator<(const TextureKey& other) const {
    // The content is compared in both directions; only when neither side is less do the other
    // fields decide.
    if (ContentLess()(texture, other.texture))
        return true;
    if (ContentLess()(other.texture, texture))
        return false;
    if (uvSet != other.uvSet)
        return uvSet < other.uvSet;
    for (const auto& [a, b] : {std::pair{tu, other.tu}, std::pair{tv, other.tv}, std::pair{su, other.su},
                               std::pair{sv, other.sv}, std::pair{rw, other.rw}})
        if (const int order = compareTotal(a, b); order != 0)
            return order < 0;
    return false;
}

namespace fbxencode {

// Wide form of the name that createSurfaceMaterial gives, for the log: "wood" becomes "wood_mat".
// The two have to change together.
std::wstring materialKey(const moxx::Material& material) {
    return material.name() + L"_mat";
}

// createFileTextures stores under this key and connectTextures looks it up again. Both must pass
// the position in the unfiltered slot list, with invalid textures counted, or the lookup fails.
TextureKey textureKey(const moxx::Material& material, const std::shared_ptr<moxx::Texture>& texture, std::int32_t slot,
                      std::size_t index) {
    TextureKey key;
    key.texture = texture;
    key.uvSet = common::textureUsageForSlot(slot, index);
    key.tu = common::getTextureSlotTu(material, slot, index);
    key.tv = common::getTextureSlotTv(material, slot, index);
    key.su = common::getTextureSlotSu(material, slot, index);
    key.sv = common::getTextureSlotSv(material, slot, index);
    key.rw = common::getTextureSlotRw(material, slot, index);
    return key;
}

// Chooses Phong when reflectivity or a specular component reaches about 1e-6, or when a specular
// map is valid; otherwise Lambert. A material with reflectivity 0, specular (0, 0, 0) and no
// specular map becomes Lambert. NaN counts as not below the limit and so leads to Phong.
fbx::out::SurfaceMaterial& createSurfaceMaterial(FBXEncodeState& state, const moxx::Material& material) {
    const std::string name = util::StringUtils::toUTF8(material.name()) + "_mat";
    bool phong = !below(material.reflectivity());
    for (const auto& texture : material.specularMap())
        phong = phong || valid(texture);
    for (const double c : material.specularColor())
        phong = phong || !below(c);
    using fbx::out::SurfaceMaterial;
    SurfaceMaterial& m = state.scene->createMaterial(name, phong ? SurfaceMaterial::PHONG : SurfaceMaterial::LAMBERT);
    m.shadingModel = phong ? "Phong" : "Lambert";
    if (phong) {
        m.specular = vec3(material.specularColor());
        m.shininess = material.shininess();
        // The colour is white so that the factor alone carries the value: reflectivity 0.3 is
        // written as (1, 1, 1) times 0.3.
        m.reflection = {1, 1, 1};
        m.reflectionFactor = material.reflectivity();
    }
    m.diffuse = vec3(material.diffuseColor());
    m.ambient = vec3(material.ambientColor());
    m.bumpFactor = material.bumpValue();
    // Opacity 0.75 becomes a factor of 0.25 on a white transparent colour.
    m.transparencyFactor = 1.0 - material.opacity();
    m.transparentColor = {1, 1, 1};
    return m;
}

// Makes the file textures of one slot and reuses those whose key is known. textureIndex advances
// for each valid texture, reused or new, and runs on across the slots of a material because
// createMaterials passes one counter to all calls.
void createFileTextures(FBXEncodeState& state, const moxx::Material& material,
                        const std::vector<std::shared_ptr<moxx::Texture>>& textures, std::int32_t slot,
                        std::size_t materialIndex, std::size_t& textureIndex) {
    for (std::size_t i = 0; i < textures.size(); ++i) {
        if (!valid(textures[i]))
            continue;
        const TextureKey key = textureKey(material, textures[i], slot, i);
        auto found = state.fileTextures.find(key);
        if (found == state.fileTextures.end()) {
            // The number is the map's size before the insertion: the first texture is "tex_0", and
            // a reused one takes no number.
            fbx::out::FileTexture& t =
                state.scene->createFileTexture("tex_" + std::to_string(state.fileTextures.size()));
            // relativeName is empty for embedded textures and for files left in place, so those
            // get the full path only. A name that is refused is logged, and the export goes on.
            const TextureFiles& files = textureFiles(state, textures[i]);
            if (!files.relativeName.empty() && !t.setRelativeFileName(files.relativeName))
                moxx::LogError("[fbx] Cannot set texture's relative filename '%s'.") % files.relativeName;
            if (!t.setFileName(files.fullPath))
                moxx::LogError("[fbx] Cannot set texture's filename '%s'.") % files.fullPath;
            t.textureUse =
                slot == SLOT_NORMAL ? fbx::out::FileTexture::BUMP_NORMAL_MAP : fbx::out::FileTexture::STANDARD;
            t.mappingType = fbx::out::FileTexture::UV;
            t.materialUse = fbx::out::FileTexture::MODEL_MATERIAL;
            t.swapUV = false;
            t.translation = {key.tu, key.tv, 0};
            t.rotation = {0, 0, key.rw};
            t.scaling = {key.su, key.sv, 1};
            if (slot == SLOT_OPACITY)
                t.alphaSource = moxx::Texture::hasAlpha(textures[i]->getFormat())
                                    ? fbx::out::FileTexture::BLACK
                                    : fbx::out::FileTexture::RGB_INTENSITY;
            // Has to equal the element name that writeUVSets gives, since the texture finds its
            // coordinates by that name: set 1 is "uvSet1" in both places.
            t.uvSet = "uvSet" + std::to_string(key.uvSet);
            found = state.fileTextures.emplace(key, &t).first;
        }
        if (state.options.writeLog)
            state.log.setTexture(textureIndex, materialIndex, lastComponent(found->second->fileName()));
        ++textureIndex;
    }
}

// Connects the first valid texture of the bump, normal, opacity and specular slots, but all valid
// diffuse ones. The file textures of every slot must exist by now, because at() throws for an
// unknown key.
void connectTextures(FBXEncodeState& state, const moxx::Material& material, fbx::out::SurfaceMaterial& surface) {
    using Channel = fbx::out::SurfaceMaterial::Channel;
    const auto firstValid = [&](std::int32_t slot, Channel channel) {
        const auto& textures = common::MaterialTextureEnumerator::texturesOf(material, slot);
        for (std::size_t i = 0; i < textures.size(); ++i)
            if (valid(textures[i])) {
                surface.connectSrcObject(channel, *state.fileTextures.at(textureKey(material, textures[i], slot, i)));
                return;
            }
    };
    firstValid(SLOT_BUMP, fbx::out::SurfaceMaterial::BUMP);
    const auto& diffuse = material.diffuseMap();
    std::vector<fbx::out::FileTexture*> colours;
    for (std::size_t i = 0; i < diffuse.size(); ++i)
        if (valid(diffuse[i]))
            colours.push_back(state.fileTextures.at(textureKey(material, diffuse[i], SLOT_DIFFUSE, i)));
    if (colours.size() == 1) {
        surface.connectSrcObject(fbx::out::SurfaceMaterial::DIFFUSE, *colours[0]);
    } else if (colours.size() > 1) {
        // Several diffuse maps are stacked: the first is laid OVER and the others MODULATE it, so
        // three maps give OVER, MODULATE, MODULATE. The mode is set on the last layer rather than
        // on index k, as a refused connection adds no layer.
        fbx::out::LayeredTexture& layered = state.scene->createLayeredTexture("DiffuseLayeredTexture");
        for (std::size_t k = 0; k < colours.size(); ++k)
            if (layered.connectSrcObject(*colours[k]))
                layered.setTextureBlendMode(layered.layers().size() - 1, k == 0 ? fbx::out::LayeredTexture::OVER
                                                                                : fbx::out::LayeredTexture::MODULATE);
        surface.connectSrcObject(fbx::out::SurfaceMaterial::DIFFUSE, layered);
    }
    firstValid(SLOT_NORMAL, fbx::out::SurfaceMaterial::NORMAL_MAP);
    firstValid(SLOT_OPACITY, fbx::out::SurfaceMaterial::TRANSPARENT_COLOR);
    firstValid(SLOT_SPECULAR, fbx::out::SurfaceMaterial::SPECULAR);
}

// Fills state.surfaceMaterials, from which addMeshNode takes its material, so it has to run before
// the nodes are made. Materials already in the map, also from an earlier call, are skipped, as are
// null ones.
void createMaterials(FBXEncodeState& state, const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances) {
    if (!state.options.includeMaterials) {
        // Without materials one default material serves all nodes. The test for empty keeps a
        // later call from adding a second one.
        if (state.surfaceMaterials.empty()) {
            moxx::MaterialBuilder builder;
            const std::shared_ptr<moxx::Material> defaults = builder.createShared();
            state.surfaceMaterials.emplace(defaults, &createSurfaceMaterial(state, *defaults));
        }
        return;
    }
    for (const auto& instance : instances)
        for (const std::shared_ptr<moxx::Material>& material : instance.getMaterials()) {
            if (!material || state.surfaceMaterials.count(material) != 0)
                continue;
            // Row that the material's name takes in the log. The name is pushed after the
            // textures, so the size before the push is the index they share.
            const std::size_t row = state.log.materialNames.size();
            fbx::out::SurfaceMaterial& surface = createSurfaceMaterial(state, *material);
            state.surfaceMaterials.emplace(material, &surface);
            std::size_t textureIndex = 0;
            // The slot order also fixes the texture numbering in the log: bump textures come
            // first, specular ones last.
            for (std::int32_t slot : {SLOT_BUMP, SLOT_DIFFUSE, SLOT_NORMAL, SLOT_OPACITY, SLOT_SPECULAR})
                createFileTextures(state, *material, common::MaterialTextureEnumerator::texturesOf(*material, slot),
                                   slot, row, textureIndex);
            connectTextures(state, *material, surface);
            if (state.options.writeLog)
                state.log.materialNames.push_back(fbxencode::materialKey(*material));
        }
}

} // namespace fbxencode
