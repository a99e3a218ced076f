/*
 * Writes the material, effect and image libraries of one document, in this order. The materials
 * used by the instances are gathered first with an id for each and one for its effect. Writing the
 * effects then finds out which textures are needed and gives each an image id, and only after that
 * are the images written, exporting texture files where necessary. The lists of written textures
 * and the resolved image addresses finally feed the material statistics, so these have to come
 * last.
 */
#include "collada/encoder/ColladaEncoder.h"
#include "collada/encoder/ColladaXmlText.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/MaterialTextureEnumerator.h"
#include "common/TextureExport.h"
#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/MOXUtils.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include "collada/encoder/ColladaIdList.h"
#include "collada/encoder/ColladaLibraries.h"
#include <COLLADABUURI.h>
#include <COLLADABUUtils.h>
#include <COLLADASWColorOrTexture.h>
#include <COLLADASWEffectProfile.h>
#include <COLLADASWImage.h>
#include <COLLADASWSampler.h>
#include <COLLADASWStreamWriter.h>
#include <COLLADASWTexture.h>

#include <filesystem>

namespace {

using util::StringUtils::toUTF8;

const std::string MAYA_PROFILE = "OpenCOLLADAMaya";
const std::string MAX_PROFILE = "OpenCOLLADA3dsMax";
const std::string BUMP_ELEMENT = "bump";
const std::uint32_t ALL_TEXTURE_SLOTS = 0x1FF;
// Anything below counts as zero. The tests are written as !(value < THRESHOLD), so NaN counts as a
// real value in all of them.
const float THRESHOLD = 1e-6f;

// Compared with the key index of the texture enumerator, so the numbers have to stay the ones it
// gives.
enum Slot : std::int32_t { BUMP = 0, DIFFUSE = 1, NORMAL = 2, OPACITY = 3, SPECULAR = 4 };

COLLADABU::URI fragmentURI(const std::string& id) {
    return COLLADABU::URI(COLLADABU::Utils::EMPTY_STRING, id);
}

// Missing components become 0, so a list holding only 0.5 gives (0.5, 0, 0) with alpha 1.
COLLADASW::Color opaqueColor(const std::vector<double>& rgb) {
    return COLLADASW::Color(rgb.size() > 0 ? rgb[0] : 0.0, rgb.size() > 1 ? rgb[1] : 0.0, rgb.size() > 2 ? rgb[2] : 0.0,
                            1.0);
}

bool hasValidTexture(const std::vector<std::shared_ptr<moxx::Texture>>& textures) {
    for (const auto& texture : textures)
        if (texture && texture->isValid())
            return true;
    return false;
}

// Lambert has no specular or reflective part, so it is chosen only if nothing would be lost. A
// valid specular map rules it out even when the specular colour is black, because writeEffect puts
// that map into the specular channel.
bool isLambert(const moxx::Material& material) {
    if (hasValidTexture(material.specularMap()))
        return false;
    for (const double c : material.specularColor())
        if (!(c < THRESHOLD))
            return false;
    return material.reflectivity() < THRESHOLD;
}

// A texture is left in place and referred to by its path only if it has a file address and
// textures are not being collected. One without an address, or with another scheme, has to be
// written out to be usable.
bool shouldExportTexture(const ColladaEncodeState& s, const moxx::Texture& texture) {
    const auto uri = texture.getURI();
    return s.collectTextures || !uri || uri->getScheme() != moxx::URI::SCHEME_FILE;
}

// A path is absolute when it starts at the root (there are no root names here).
bool isRelativePath(const std::wstring& path) {
    return !std::filesystem::path(path).is_absolute();
}

struct ImageRecord {
    std::string id;
};

using ImageRecords = std::map<std::shared_ptr<moxx::Texture>, ImageRecord, ContentLess>;

// The id of the texture's image in this document, made on first use.
const std::string& imageIdOf(ImageRecords& images, collada::ColladaIdList& ids,
                             const std::shared_ptr<moxx::Texture>& t) {
    // Textures equal under the map's order share one image. The ids run Image, Image_1, Image_2,
    // since the first use of a name gets no suffix.
    auto found = images.find(t);
    if (found == images.end())
        found = images.emplace(t, ImageRecord{ids.addId("Image")}).first;
    return found->second.id;
}

// The effect of one material: colours, then the first texture of every slot.
void writeEffect(const ColladaEncodeState& s, collada::EffectLibrary& library, const std::string& effectId,
                 const std::shared_ptr<moxx::Material>& material, ImageRecords& images,
                 collada::ColladaIdList& imageIds, std::vector<std::shared_ptr<moxx::Texture>>& written) {
    const moxx::Material& m = *material;
    library.openEffect(effectId);
    COLLADASW::EffectProfile profile(s.streamWriter);
    const bool lambert = isLambert(m);
    profile.setShaderType(lambert ? COLLADASW::EffectProfile::LAMBERT : COLLADASW::EffectProfile::PHONG);
    if (!lambert) {
        profile.setSpecular(COLLADASW::ColorOrTexture(opaqueColor(m.specularColor())));
        profile.setShininess(m.shininess());
        if (!(m.reflectivity() < THRESHOLD)) {
            profile.setReflectivity(m.reflectivity());
            profile.setReflective(COLLADASW::ColorOrTexture(COLLADASW::Color(1.0, 1.0, 1.0, 1.0)));
        }
    }
    profile.setDiffuse(COLLADASW::ColorOrTexture(opaqueColor(m.diffuseColor())));
    profile.setAmbient(COLLADASW::ColorOrTexture(opaqueColor(m.ambientColor())));
    const auto& colourMaps = m.diffuseMap();
    // Only the first diffuse map counts, as it is the one written to the diffuse channel below.
    const bool alpha = !colourMaps.empty() && colourMaps[0] && colourMaps[0]->isValid() &&
                       moxx::Texture::hasAlpha(colourMaps[0]->getFormat());
    // The two modes read transparency in opposite ways. With A_ONE a value of 1 is opaque, so the
    // opacity is written as it is; with RGB_ZERO a value of 0 is opaque, so it is turned round. An
    // opacity of 0.75 becomes 0.75 or 0.25. The white transparent colour leaves the value
    // unscaled.
    profile.setOpaque(alpha ? COLLADASW::EffectProfile::A_ONE : COLLADASW::EffectProfile::RGB_ZERO);
    profile.setTransparency(alpha ? m.opacity() : 1.0 - m.opacity());
    profile.setTransparent(COLLADASW::ColorOrTexture(COLLADASW::Color(1.0, 1.0, 1.0, 1.0)));

    // Without texture coordinates no texture is looked at, so no image is registered or exported
    // for this material either.
    if (s.textureCoordinates != common::options::UVS_NONE) {
        bool bumpWritten = false;
        common::MaterialTextureEnumerator textures(&material, nullptr, ALL_TEXTURE_SLOTS);
        while (textures.next()) {
            const std::int32_t slot = textures.keyIndex();
            const bool bumpSlot = slot == BUMP || slot == NORMAL;
            // Bump and normal maps share the one bump entry of the effect, so the first of the two
            // that turns up is used and the other is skipped. Skipped textures get no image and do
            // not appear in the statistics.
            if (textures.position() != 0 || (bumpSlot && bumpWritten))
                continue;
            const std::shared_ptr<moxx::Texture>& texture = textures.current();
            // Kept before the slot is examined, so textures without a channel in the effect still
            // reach the image library and the statistics.
            written.push_back(texture);
            const std::string imageId = imageIdOf(images, imageIds, texture);
            const std::int32_t usage = common::textureUsageForSlot(slot, 0);
            COLLADASW::Texture plain(imageId);
            // In COLLADA this is a symbol that an instance binds to a TEXCOORD set, not the id of
            // a source.
            plain.setTexcoord(toUTF8(common::options::uvSetName(static_cast<unsigned int>(usage))));
            COLLADASW::Sampler sampler(COLLADASW::Sampler::SAMPLER_TYPE_2D, imageId + "-sampler", imageId + "-surface");
            sampler.setImageId(imageId);
            // The filters stay the packaged writer's 2D defaults, which write no filter element.
            plain.setSampler(sampler);
            // Copied once the sampler is set and before any parameter is added. For a bump slot
            // the parameters go to the copy and plain stays without them, as both are written
            // under different profiles. For the other slots plain carries the parameters and the
            // copy is not used.
            COLLADASW::Texture parameterised = plain;
            COLLADASW::Texture& target = bumpSlot ? parameterised : plain;
            // A texture on set 0 is the base layer; one on a higher set is multiplied.
            target.addExtraTechniqueParameter(MAYA_PROFILE, "blend_mode", usage == 0 ? "NONE" : "MULTIPLY");
            target.addExtraTechniqueParameter(MAYA_PROFILE, "repeatU", common::getTextureSlotSu(m, slot, 0));
            target.addExtraTechniqueParameter(MAYA_PROFILE, "repeatV", common::getTextureSlotSv(m, slot, 0));
            target.addExtraTechniqueParameter(MAYA_PROFILE, "translateFrameU", common::getTextureSlotTu(m, slot, 0));
            target.addExtraTechniqueParameter(MAYA_PROFILE, "translateFrameV", common::getTextureSlotTv(m, slot, 0));
            target.addExtraTechniqueParameter(MAYA_PROFILE, "rotateFrame", common::getTextureSlotRw(m, slot, 0));
            switch (slot) {
            case BUMP:
            case NORMAL: {
                // The common profile has no bump channel, so the map goes into the extra
                // techniques of two tools: once with the placement parameters, and once without
                // them but with an attribute telling a height field from a normal map.
                parameterised.setProfileName(MAYA_PROFILE);
                parameterised.setChildElementName(BUMP_ELEMENT);
                profile.addExtraTechniqueColorOrTexture(COLLADASW::ColorOrTexture(parameterised));
                plain.setProfileName(MAX_PROFILE);
                plain.setChildElementName(BUMP_ELEMENT);
                COLLADASW::EffectProfile::StringPairList attributes;
                attributes.emplace_back("bumptype", slot == BUMP ? "HEIGHTFIELD" : "NORMALMAP");
                profile.addExtraTechniqueColorOrTexture(COLLADASW::ColorOrTexture(plain), attributes);
                bumpWritten = true;
                break;
            }
            // Replaces the plain colour set further up, so the map has to be set after it. The
            // same holds for the two channels below.
            case DIFFUSE: profile.setDiffuse(COLLADASW::ColorOrTexture(plain)); break;
            case OPACITY: profile.setTransparent(COLLADASW::ColorOrTexture(plain)); break;
            case SPECULAR: profile.setSpecular(COLLADASW::ColorOrTexture(plain)); break;
            default: break; // emissive, occlusion, roughness, metallic: the image only
            }
        }
    }
    library.addEffectProfile(profile);
    library.closeEffect();
}

// The image URI text of a texture, exported on first use in the export.
const std::pair<std::string, bool>& resolveImage(ColladaEncodeState& s, mox::SimpleOutputCallbacks& callbacks,
                                                 const std::shared_ptr<moxx::Texture>& texture) {
    // The results are kept in the encode state, so a texture that was resolved before is not
    // exported again and keeps its address.
    const auto known = s.exportedTextures.find(texture);
    if (known != s.exportedTextures.end())
        return known->second;
    std::wstring text;
    bool relative = true;
    if (shouldExportTexture(s, *texture)) {
        text = common::exportTexture(texture, callbacks, s.namePreparator, s.textureNamespace, s.baseName,
                                     s.skipExistingFiles ? common::options::SKIP : common::options::OVERWRITE, nullptr);
    } else {
        // The path is used as it stands, so it can be absolute. An exported texture, in contrast,
        // is treated as relative.
        text = texture->getURI()->getPath();
        relative = isRelativePath(text);
    }
    const std::string uriText = COLLADABU::URI::nativePathToUri(toUTF8(text));
    return s.exportedTextures.emplace(texture, std::make_pair(uriText, relative)).first->second;
}

// Builds a table with one row per material: an array of names and one array per texture position.
// The lists in written have to be in the order of s.materialIds, or names and textures would not
// match. Every texture in them must have been through resolveImage, as at throws for an unknown
// one.
moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>
materialStatistics(const ColladaEncodeState& s,
                   const std::vector<std::vector<std::shared_ptr<moxx::Texture>>>& written) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    b->setInt(L"Total Materials", static_cast<std::int32_t>(s.materialIds.size()));
    std::vector<std::wstring> names;
    for (const auto& entry : s.materialIds)
        names.push_back(entry.first->name());
    // The pointers are taken in a loop of their own, after the list has stopped growing, since
    // growth would move the strings and leave the pointers dangling.
    std::vector<const wchar_t*> pointers;
    for (const auto& name : names)
        pointers.push_back(name.c_str());
    b->setStringArray(L"Name", pointers.data(), pointers.size());
    std::size_t columns = 0;
    for (const auto& list : written)
        columns = std::max(columns, list.size());
    // Short rows are filled up with empty texts. Materials with two textures and one texture give
    // Texture_0 with two entries and Texture_1 with one entry and an empty text.
    for (std::size_t i = 0; i < columns; ++i) {
        std::vector<std::wstring> texts;
        for (const auto& list : written)
            texts.push_back(i < list.size() ? util::StringUtils::fromUTF8(s.exportedTextures.at(list[i]).first)
                                            : std::wstring());
        pointers.clear();
        for (const auto& text : texts)
            pointers.push_back(text.c_str());
        b->setStringArray((L"Texture_" + std::to_wstring(i)).c_str(), pointers.data(), pointers.size());
    }
    return moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(b->createAttributeMap());
}

} // namespace

void ColladaEncoder::writeMaterialLibraries(ColladaEncodeState& s, mox::SimpleOutputCallbacks& callbacks) {
    COLLADASW::StreamWriter* sw = s.streamWriter;
    collada::ColladaIdList materialIds;
    collada::ColladaIdList effectIds;
    collada::ColladaIdList imageIds;
    // Skips null and known materials. The search comes before emplace because the arguments draw
    // new ids, which a rejected insertion would waste.
    auto registerMaterial = [&](const std::shared_ptr<moxx::Material>& material) {
        if (material && s.materialIds.find(material) == s.materialIds.end())
            s.materialIds.emplace(material,
                                  std::make_pair(materialIds.addId("VisualMaterial"), effectIds.addId("Effect")));
    };
    s.materialIds.clear();
    if (s.includeMaterials) {
        for (const InstanceGroup& group : s.groups)
            for (const ColladaInstance& instance : group.instances)
                for (const auto& material : instance.materials)
                    registerMaterial(material);
    } else {
        // Without materials a single default one is registered, so the libraries still hold one
        // material and one effect.
        moxx::MaterialBuilder builder;
        registerMaterial(builder.createShared());
    }

    collada::MaterialLibrary materials(sw);
    for (const auto& [material, ids] : s.materialIds) {
        materials.openMaterial(ids.first, collada::nameAttribute(toUTF8(material->name())));
        materials.addInstanceEffect(fragmentURI(ids.second));
        materials.closeMaterial();
    }
    materials.closeLibrary();

    ImageRecords images;
    std::vector<std::vector<std::shared_ptr<moxx::Texture>>> written;
    collada::EffectLibrary effects(sw);
    // Each material gets a list of its own, even if it stays empty, which keeps the lists in step
    // with s.materialIds for the statistics.
    for (const auto& [material, ids] : s.materialIds)
        writeEffect(s, effects, ids.second, material, images, imageIds, written.emplace_back());
    effects.closeLibrary();

    collada::ImageLibrary library(sw);
    // This has to follow the effects, since images is filled while they are written.
    for (const auto& [texture, record] : images) {
        const auto& [text, relative] = resolveImage(s, callbacks, texture);
        COLLADABU::URI uri(text);
        // A relative address must not carry a scheme, or it would no longer be resolved against
        // the document. An absolute one without a scheme is marked as a file: /maps/wood.png gets
        // the file scheme, while maps/wood.png stays bare.
        if (relative)
            uri.setScheme("");
        else if (uri.getScheme().empty())
            uri.setScheme("file");
        library.addImage(COLLADASW::Image(uri, record.id));
    }
    library.closeLibrary();

    if (s.writeLog)
        callbacks.logStats(s.outputHandle, nullptr, 0, mox::CT_MATERIAL, materialStatistics(s, written).get());
}
