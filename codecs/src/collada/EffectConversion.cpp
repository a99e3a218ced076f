/*
 * Turns the images, materials and common-profile effects that the loader reports into records, and
 * those records into finished materials on request. Images and materials are stored in the COLLECT
 * pass and effects are processed in the BUILD pass, because an effect's textures are looked up
 * among the stored images. A material holds just its effect's id, so resolveMaterial can succeed
 * only after that effect has been processed. Problems with a single object end up as warnings, and
 * the other objects still go through.
 */
#include "collada/OCDAEImportWriter.h"

#include "moxx/DataBackend.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/Texture.h"
#include "util/common/StringUtils.h"

#include <COLLADAFWEffect.h>
#include <COLLADAFWEffectCommon.h>
#include <COLLADAFWMaterial.h>
#include <COLLADAFWSampler.h>
#include <COLLADAFWTexture.h>

#include <boost/format.hpp>

#include <functional>
#include <stdexcept>

namespace collada {

namespace {

// The format must hold exactly one directive, since boost::format throws on a mismatch. With "%f",
// 200 comes out as "200.000000".
std::wstring formatted(const wchar_t* format, double value) {
    return (boost::wformat(format) % value).str();
}

// Shininess and reflectivity: a value in [0, 128] is set; -1 is what the loader reports for an
// absent element.
void readScalar(const COLLADAFW::FloatOrParam& source, const wchar_t* parameterWarning, const wchar_t* invalidWarning,
                ImportWarnings& warnings, const std::function<void(double)>& set) {
    // A parameter reference carries no number to check, so the value stays unset.
    if (source.getType() == COLLADAFW::FloatOrParam::PARAM) {
        warnings.add(parameterWarning);
        return;
    }
    const double v = source.getFloatValue();
    // Both ends count as valid: 128 is set, 128.5 and -0.5 are warned about, and -1 passes
    // silently. NaN fails the range test and differs from -1, so it is warned about too.
    if (v >= 0.0 && v <= 128.0)
        set(v);
    else if (v != -1.0)
        warnings.add(formatted(invalidWarning, v));
}

} // namespace

bool OCDAEImportWriter::writeImage(const COLLADAFW::Image* image) {
    // True tells the loader to carry on; false would report a failure for an image that is merely
    // skipped in this pass.
    if (pass != ImportPass::COLLECT)
        return true;
    return guarded([&] {
        if (!image->getImageURI().isValid())
            warnings.add((boost::wformat(L"COLLADA Reader: detected invalid image entry '%s'") %
                          util::StringUtils::toOSWide(image->getOriginalId()))
                             .str());
        // An image with an invalid URI is still stored after its warning, so effects can find it
        // by id. The copy lets the BUILD pass work without the loader's pointer, and emplace keeps
        // the first image if an id repeats.
        images.emplace(image->getUniqueId(), *image);
    });
}

bool OCDAEImportWriter::writeMaterial(const COLLADAFW::Material* material) {
    if (pass != ImportPass::COLLECT)
        return true;
    return guarded([&] { storeMaterial(*material); });
}

// Records just the effect id and the name, as the effect itself is not processed until the BUILD
// pass. Exceptions are caught here so that the warning can name the material.
void OCDAEImportWriter::storeMaterial(const COLLADAFW::Material& material) {
    const std::string name = nameOrId(material.getName(), material.getOriginalId());
    try {
        materials.emplace(material.getUniqueId(), MaterialRecord{material.getInstantiatedEffect(), name});
    } catch (const std::exception& e) {
        const std::wstring label = objectLabel(name, material.getUniqueId());
        const std::wstring what = util::StringUtils::toOSWide(e.what());
        warnings.add(L"caught exception while processing material '" + label + L"': " + what);
        moxx::LogWarning("collada decoder: caught exception while processing material: '%ls': '%ls'") % label % what;
    } catch (...) {
        const std::wstring label = objectLabel(name, material.getUniqueId());
        warnings.add(L"caught unknown exception while processing material: " + label);
        moxx::LogWarning("collada decoder: caught unknown exception while processing material: %ls") % label;
    }
}

bool OCDAEImportWriter::writeEffect(const COLLADAFW::Effect* effect) {
    if (pass != ImportPass::BUILD)
        return true;
    return guarded([&] { processEffect(*effect); });
}

// Builds one record per effect. When it fails, no record is stored, and resolveMaterial then
// returns null for each material that uses the effect.
void OCDAEImportWriter::processEffect(const COLLADAFW::Effect& effect) {
    const std::wstring label = objectLabel(nameOrId(effect.getName(), effect.getOriginalId()), effect.getUniqueId());
    const COLLADAFW::CommonEffectPointerArray& profiles = effect.getCommonEffects();
    // Refuses an effect without profiles as well as one with several; the access to profiles[0]
    // below relies on this.
    if (profiles.getCount() != 1) {
        const std::wstring text = L"error while processing effect '" + label + L"': illegal number of effects.";
        warnings.add(text);
        // The text goes in as an argument, so a percent sign in an effect's name is not read as a
        // format directive.
        moxx::LogWarning("%1%") % text;
        return;
    }
    try {
        EffectRecord record;
        record.builder = std::make_shared<moxx::MaterialBuilder>();
        fillFromCommonProfile(*profiles[0], record);
        // Stored only once completely filled: an exception from a texture lookup drops the whole
        // effect, including colours already set in the builder.
        effects.emplace(effect.getUniqueId(), std::move(record));
    } catch (const std::exception& e) {
        const std::wstring what = util::StringUtils::toOSWide(e.what());
        warnings.add(L"caught exception while processing effect '" + label + L"': " + what);
        moxx::LogWarning("collada decoder: caught exception while processing effect: '%ls': '%ls'") % label % what;
    } catch (...) {
        warnings.add(L"caught unknown exception while processing effect: " + label);
        moxx::LogWarning("collada decoder: caught unknown exception while processing effect: %ls") % label;
    }
}

void OCDAEImportWriter::fillFromCommonProfile(const COLLADAFW::EffectCommon& profile, EffectRecord& record) {
    moxx::MaterialBuilder& builder = *record.builder;
    // Takes the three colour channels only; alpha is not carried over.
    const auto colour = [](const COLLADAFW::ColorOrTexture& c) {
        const COLLADAFW::Color& rgb = c.getColor();
        return std::vector<double>{rgb.getRed(), rgb.getGreen(), rgb.getBlue()};
    };
    // Sets a one-element texture array with its matching key, and notes under the slot which
    // texture coordinate set the effect names for this map.
    const auto texture = [&](const COLLADAFW::ColorOrTexture& c, const wchar_t* key, EffectTextureSlot slot) {
        auto [resolved, textureKey] = resolveEffectTexture(profile, c.getTexture());
        builder.setTextureArray(key, {resolved}, {textureKey});
        record.slotTexcoords[slot] = c.getTexture().getTexcoord();
    };

    // A channel that is neither colour nor texture sets nothing, which leaves the parameter out of
    // the builder.
    const COLLADAFW::ColorOrTexture& diffuse = profile.getDiffuse();
    if (diffuse.getType() == COLLADAFW::ColorOrTexture::COLOR)
        builder.setFloatArray(L"diffuseColor", colour(diffuse));
    else if (diffuse.getType() == COLLADAFW::ColorOrTexture::TEXTURE)
        texture(diffuse, L"diffuseMap", DIFFUSE);

    if (profile.getAmbient().getType() == COLLADAFW::ColorOrTexture::COLOR)
        builder.setFloatArray(L"ambientColor", colour(profile.getAmbient()));

    const COLLADAFW::ColorOrTexture& specular = profile.getSpecular();
    if (specular.getType() == COLLADAFW::ColorOrTexture::COLOR)
        builder.setFloatArray(L"specularColor", colour(specular));
    else if (specular.getType() == COLLADAFW::ColorOrTexture::TEXTURE)
        texture(specular, L"specularMap", SPECULAR);

    readScalar(profile.getShininess(), L"COLLADA Reader: shininess as parameter is not supported.",
               L"COLLADA Reader: ignored invalid shininess value %f", warnings,
               [&](double v) { builder.setFloat(L"shininess", v); });
    readScalar(profile.getReflectivity(), L"COLLADA Reader: reflectivity as parameter is not supported.",
               L"COLLADA Reader: ignored invalid reflectivity value %f", warnings,
               [&](double v) { builder.setFloat(L"reflectivity", v); });

    const COLLADAFW::ColorOrTexture& opacity = profile.getOpacity();
    if (opacity.getType() == COLLADAFW::ColorOrTexture::COLOR) {
        const std::vector<double> rgb = colour(opacity);
        // Reduces the colour to one number by weighted luminance. The weights add up to 0.999946,
        // so white gives 0.999946 and a grey of 0.5 gives 0.499973. The range check applies to the
        // sum, not to each channel: (2, 1, 1) gives 1.212563 and is ignored with a warning.
        const double o = 0.212617 * rgb[0] + 0.71516 * rgb[1] + 0.072169 * rgb[2];
        if (o >= 0.0 && o <= 1.0)
            builder.setFloat(L"opacity", o);
        else
            warnings.add(formatted(L"COLLADA Reader: ignored invalid opacity value %f", o));
    } else if (opacity.getType() == COLLADAFW::ColorOrTexture::TEXTURE) {
        texture(opacity, L"opacityMap", OPACITY);
    }
}

// Follows the chain from sampler index to image id to file path to resource key, then resolves the
// texture. Either throw ends in processEffect, which gives up the effect with a warning.
std::pair<std::shared_ptr<moxx::Texture>, std::wstring>
OCDAEImportWriter::resolveEffectTexture(const COLLADAFW::EffectCommon& profile, const COLLADAFW::Texture& texture) {
    const COLLADAFW::SamplerPointerArray& samplers = profile.getSamplerPointerArray();
    // Must come before the array access below; with two samplers, only the ids 0 and 1 pass.
    if (texture.getSamplerId() >= samplers.getCount())
        throw std::range_error("samplerID is out of range, COLLADA structure is invalid");
    const auto image = images.find(samplers[texture.getSamplerId()]->getSourceImage());
    if (image == images.end())
        throw std::invalid_argument("image id not found in image library");
    // Asking for the POSIX form keeps the path's separators the same whatever platform this runs
    // on.
    const std::wstring path =
        util::StringUtils::toOSWide(image->second.getImageURI().toNativePath(COLLADABU::Utils::POSIX));
    std::wstring textureKey = moxx::ResolveMap::anchorRelativeKey(key, path);
    std::wstring textureWarnings;
    // Resolver messages are gathered in a string of their own, so that an empty one adds no
    // warning.
    std::shared_ptr<moxx::Texture> resolved =
        moxx::DataBackend::resolveTexture(cache, textureKey, resolveMap, &textureWarnings);
    if (!textureWarnings.empty())
        warnings.add(textureWarnings);
    return {std::move(resolved), std::move(textureKey)};
}

// Returns null if the effect was never stored, so callers must be ready for a material without a
// result.
std::shared_ptr<moxx::Material> OCDAEImportWriter::resolveMaterial(const MaterialRecord& record) {
    const auto found = effects.find(record.effectId);
    if (found == effects.end())
        return nullptr;
    // Materials that share an effect also share its builder, and each call overwrites the name.
    // The name therefore has to be set right before createShared: for "red" and "blue" on one
    // effect, each is created under its own name.
    found->second.builder->setString(L"name", util::StringUtils::toOSWide(record.name));
    return found->second.builder->createShared();
}

} // namespace collada
