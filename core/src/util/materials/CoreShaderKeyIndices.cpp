/*
 * Resolves the names of the core shader keys to key indices on the first call and hands out that
 * one record from then on. The lookup goes through the shader of the value set given to that call.
 */
#include "util/materials/CoreShaderKeyIndices.h"

#include "util/common/StaticInitGuard.h"

#include <atomic>

namespace util {

namespace {

// The initialisers are positional and the fields share one type, so two swapped names would
// compile and swap the keys. Name and field order must match: the 31st name, opacityMap.mode,
// fills the 31st field, opacityMapMode.
CoreShaderKeyIndices initCoreShaderKeyIndices(const detail::MaterialContainer& container) {
    const Shader& s = container.getShader();
    auto at = [&s](const wchar_t* name) { return s.getKeyIndex(name); };
    return CoreShaderKeyIndices{
        at(L"name"),
        at(L"diffuseMap"),
        at(L"bumpMap"),
        at(L"specularMap"),
        at(L"opacityMap"),
        at(L"normalMap"),
        at(L"colormapTrafo"),
        at(L"bumpmapTrafo"),
        at(L"dirtmapTrafo"),
        at(L"specularmapTrafo"),
        at(L"opacitymapTrafo"),
        at(L"normalmapTrafo"),
        at(L"ambientColor"),
        at(L"diffuseColor"),
        at(L"specularColor"),
        at(L"opacity"),
        at(L"shininess"),
        at(L"reflectivity"),
        at(L"bumpValue"),
        at(L"metallic"),
        at(L"roughness"),
        at(L"emissiveColor"),
        at(L"emissiveMap"),
        at(L"metallicMap"),
        at(L"roughnessMap"),
        at(L"occlusionMap"),
        at(L"emissivemapTrafo"),
        at(L"metallicmapTrafo"),
        at(L"roughnessmapTrafo"),
        at(L"occlusionmapTrafo"),
        at(L"opacityMap.mode"),
        at(L"opacityMap.cutoff"),
    };
}

} // namespace

const CoreShaderKeyIndices& getCoreShaderKeyIndices(const detail::MaterialContainer& container) {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    // A throwing lookup leaves the static uninitialised, which is what makes a retry possible.
    static const CoreShaderKeyIndices record = initCoreShaderKeyIndices(container);
    return record;
}

} // namespace util
