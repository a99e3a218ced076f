// The material and texture half of FBXSceneConverter.
#include "fbx/FBXSceneConverter.h"

#include "moxx/DataBackend.h"
#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"
#include "util/common/StringUtils.h"

#include <stdexcept>

namespace {

using util::StringUtils::toOSWide;

// The one CurrentTextureBlendMode for which readColorProperty takes the inputs of a layered
// texture.
constexpr int ADDITIVE_BLEND = 1;

} // namespace

// Converts a material once per unique id. An id already in the map counts as success. When reading
// or resolving throws, nothing is stored and the result is false, so a later call for the same id
// tries again and warns again.
bool FBXSceneConverter::convertMaterial(const fbx::SurfaceMaterial& material) {
    if (materials.count(material.uniqueId()) != 0)
        return true;
    moxx::MaterialBuilder builder;
    const auto label = [&] {
        return toOSWide(material.name()) + L" (id: " + std::to_wstring(material.uniqueId()) + L")";
    };
    try {
        std::vector<std::string> paths;
        const auto asVector = [](const fbx::Vec3& c) { return std::vector<double>{c[0], c[1], c[2]}; };
        // The collected paths' textures and keys, in order; none when the first path is empty.
        const auto withMaps = [&](auto setMap) {
            if (paths.empty() || paths[0].empty())
                return;
            std::vector<std::shared_ptr<moxx::Texture>> textures;
            std::vector<std::wstring> keys;
            for (const std::string& path : paths) {
                // The slot is appended first because convertTexture fills it through a reference;
                // textures and keys stay parallel by index.
                keys.emplace_back();
                textures.push_back(convertTexture(path, keys.back()));
            }
            (builder.*setMap)(textures, keys);
        };
        builder.ambientColor(asVector(readColorProperty(material, "AmbientColor", "AmbientFactor", paths)));
        // readColorProperty appends to paths, so they are emptied between properties; otherwise
        // ambient textures would end up in the diffuse map.
        paths.clear();
        builder.diffuseColor(asVector(readColorProperty(material, "DiffuseColor", "DiffuseFactor", paths)));
        withMaps(&moxx::MaterialBuilder::diffuseMap);
        paths.clear();
        builder.specularColor(asVector(readColorProperty(material, "SpecularColor", "SpecularFactor", paths)));
        withMaps(&moxx::MaterialBuilder::specularMap);
        paths.clear();
        if (const std::optional<fbx::PropertyValue> shininess = material.findProperty("ShininessExponent"))
            builder.shininess(shininess->asDouble());
        const fbx::Vec3 reflection = readColorProperty(material, "ReflectionColor", "ReflectionFactor", paths);
        // Mean of the channels after scaling by the factor: (0.2, 0.4, 0.6) gives 0.4. Texture
        // paths gathered for the reflection are dropped by the next clear.
        builder.reflectivity((reflection[0] + reflection[1] + reflection[2]) / 3.0);
        moxx::LogDebug("  Grabbing information for %1% property in material with id %2%.") % "TransparencyFactor" %
            material.uniqueId();
        paths.clear();
        const fbx::Vec3 transparent = readColorProperty(material, "TransparentColor", "TransparencyFactor", paths);
        // White with a factor of 0.25 gives 1 - 0.25 = 0.75. If the colour or the factor is
        // absent, the zeros returned make the material fully opaque.
        builder.opacity(1.0 - (transparent[0] + transparent[1] + transparent[2]) / 3.0);
    } catch (const std::exception& e) {
        const std::wstring text = toOSWide(e.what());
        addWarning(L"caught exception while processing effect '" + label() + L"': " + text);
        moxx::LogWarning("FBX decoder: caught exception while processing effect: '%1%': '%2%'") % label() % text;
        return false;
    } catch (...) {
        addWarning(L"caught unknown exception while processing effect: " + label());
        moxx::LogWarning("FBX decoder: caught unknown exception while processing effect: %1%") % label();
        return false;
    }
    if (!material.name().empty())
        builder.name(toOSWide(material.name()));
    std::wstring report;
    materials.emplace(material.uniqueId(), builder.createSharedAndReset(&report));
    if (!report.empty())
        addWarning(report);
    return true;
}

fbx::Vec3 FBXSceneConverter::readColorProperty(const fbx::SurfaceMaterial& material, const char* colorName,
                                               const char* factorName, std::vector<std::string>& paths) {
    fbx::Vec3 result{0, 0, 0};
    const std::optional<fbx::PropertyValue> color = material.findProperty(colorName);
    const std::optional<fbx::PropertyValue> factor = material.findProperty(factorName);
    if (color && factor) {
        result = color->asDouble3();
        if (factor->asDouble() != 1.0)
            for (double& c : result)
                c *= factor->asDouble();
    }
    if (!color)
        return result;
    const std::vector<const fbx::FileTexture*> files = material.fileTextures(colorName);
    if (!files.empty())
        collectPath(files[0]->fileName(), paths);
    const std::vector<const fbx::LayeredTexture*> layered = material.layeredTextures(colorName);
    if (!layered.empty()) {
        const std::optional<fbx::PropertyValue> mode = layered[0]->findProperty("CurrentTextureBlendMode");
        if (mode && mode->asEnum() == ADDITIVE_BLEND) {
            // Inputs without a matching blend mode entry are left out, as the loop ends at the
            // shorter of the two lists.
            const std::vector<const fbx::FileTexture*> inputs = layered[0]->textures();
            for (std::size_t i = 0; i < inputs.size() && i < layered[0]->blendModes().size(); ++i)
                collectPath(inputs[i]->fileName(), paths);
        }
    }
    return result;
}

void FBXSceneConverter::collectPath(const std::string& path, std::vector<std::string>& paths) {
    // Comes first because it can switch collectTextures off; the path that triggers it is then not
    // collected either.
    checkEmbeddedTexture(path);
    if (collectTextures)
        paths.push_back(path);
}

// Clears collectTextures at the first path that contains the extraction folder's name. While it
// stays false no path is collected, and the warning is not repeated. An empty folder name has to
// be excluded, as find would report it in every path.
void FBXSceneConverter::checkEmbeddedTexture(const std::string& path) {
    if (!collectTextures || extractionFolderName.empty() || path.find(extractionFolderName) == std::string::npos)
        return;
    const std::wstring source = toOSWide(sourcePath);
    addWarning(L"The File '" + source +
               L"' contains embedded textures. Embedded textures are not supported and ignored.");
    moxx::LogWarning("The File '%1%' contains embedded textures. Embedded textures are not supported and ignored.") %
        source;
    collectTextures = false;
}

// Resolves a path relative to the scene's key and, if that throws, once more by file name alone.
// keyOut holds the key of the last attempt. An exception from the second attempt reaches
// convertMaterial, which then drops the whole material.
std::shared_ptr<moxx::Texture> FBXSceneConverter::convertTexture(const std::string& path, std::wstring& keyOut) {
    moxx::LogDebug("    Converting texture with path %1%.") % path;
    keyOut = moxx::ResolveMap::anchorRelativeKey(key, toOSWide(path));
    std::wstring report;
    std::shared_ptr<moxx::Texture> texture;
    try {
        texture = moxx::DataBackend::resolveTexture(cache, keyOut, resolveMap, &report);
    } catch (const std::exception&) {
        // A key ending in "textures/wood.png" is cut down to "wood.png", which is then looked up
        // beside the scene.
        const std::size_t slash = keyOut.find_last_of(L"/\\");
        std::wstring name = slash == std::wstring::npos ? keyOut : keyOut.substr(slash + 1);
        // A name starting with "fbx:" already serves as a key and is not anchored again.
        keyOut = name.rfind(L"fbx:", 0) == 0 ? name : moxx::ResolveMap::anchorRelativeKey(key, name);
        // Messages of the failed attempt are discarded, so that only those of the fallback become
        // warnings.
        report.clear();
        texture = moxx::DataBackend::resolveTexture(cache, keyOut, resolveMap, &report);
    }
    if (!report.empty()) {
        addWarning(report);
        moxx::LogWarning("%1%") % report;
    }
    return texture;
}
