#pragma once

#include "util/materials/MaterialContainer.h"

#include <cstdint>

namespace util {

// Key indices of the core keys that encode preparation and the texture atlas read.
struct CoreShaderKeyIndices {
    std::uint64_t name, diffuseMap, bumpMap, specularMap, opacityMap, normalMap;
    std::uint64_t colormapTrafo, bumpmapTrafo, dirtmapTrafo, specularmapTrafo, opacitymapTrafo, normalmapTrafo;
    std::uint64_t ambientColor, diffuseColor, specularColor;
    std::uint64_t opacity, shininess, reflectivity, bumpValue, metallic, roughness;
    std::uint64_t emissiveColor, emissiveMap, metallicMap, roughnessMap, occlusionMap;
    std::uint64_t emissivemapTrafo, metallicmapTrafo, roughnessmapTrafo, occlusionmapTrafo;
    std::uint64_t opacityMapMode, opacityMapCutoff;
};

// The process-wide record, filled on the first call from the shader of the given value set
// ("unknown shader key: " when it lacks a core key; the next call then tries again). Later calls
// return the same record whatever value set they pass.
const CoreShaderKeyIndices& getCoreShaderKeyIndices(const detail::MaterialContainer& container);

} // namespace util
