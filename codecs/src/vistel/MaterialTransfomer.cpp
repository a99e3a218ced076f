/*
 * Reads four optional attributes of a shape and records their effect on a material builder. The
 * cull-face and polygon-offset settings become blind data under their own attribute keys, while
 * the opacity and colour factors are multiplied into the material's values. An attribute of an
 * unexpected type is ignored.
 */
#include "vistel/MaterialTransfomer.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Shader.h"

#include <cstdint>

namespace vistel {

const std::wstring& cullFaceOverrideKey() {
    static const std::wstring key = L"/enc/cullFaceOverride";
    return key;
}
const std::wstring& opacityModulationKey() {
    static const std::wstring key = L"/enc/materialModulation/opacity";
    return key;
}
const std::wstring& colorModulationKey() {
    static const std::wstring key = L"/enc/materialModulation/color";
    return key;
}

} // namespace vistel

const MaterialTransfomer& MaterialTransfomer::instance() {
    static const MaterialTransfomer transformer;
    return transformer;
}

// Tests for presence only, so it may return true where transform changes nothing, for example for
// a factor of 1. A key newly read by transform must be added to this list, or shapes carrying only
// that key would be reported as unaffected.
bool MaterialTransfomer::reads(const mox::AttributeMap* attributes) {
    if (attributes == nullptr)
        return false;
    for (const std::wstring* key : {&vistel::cullFaceOverrideKey(), &common::options::polygonOffsetKey(),
                                    &vistel::opacityModulationKey(), &vistel::colorModulationKey()})
        if (attributes->getType(key->c_str()) != mox::Attributable::PT_UNDEFINED)
            return true;
    return false;
}

void MaterialTransfomer::transform(const mox::AttributeMap* attributes, const std::shared_ptr<moxx::Material>& material,
                                   moxx::MaterialBuilder& builder) const {
    using mox::Attributable;
    if (attributes == nullptr)
        return;
    const std::wstring& cullKey = vistel::cullFaceOverrideKey();
    // The choice travels in the pointer value itself: 0 for "none", 1 for "back". It points at
    // nothing and must not be dereferenced. Other strings set no entry.
    if (attributes->getType(cullKey.c_str()) == Attributable::PT_STRING) {
        const std::wstring value = attributes->getString(cullKey.c_str());
        if (value == L"none")
            builder.setBlindData(cullKey, reinterpret_cast<void*>(std::uintptr_t{0}));
        else if (value == L"back")
            builder.setBlindData(cullKey, reinterpret_cast<void*>(std::uintptr_t{1}));
    }
    const std::wstring& offsetKey = common::options::polygonOffsetKey();
    if (attributes->getType(offsetKey.c_str()) == Attributable::PT_BOOL && attributes->getBool(offsetKey.c_str()))
        builder.setBlindData(offsetKey, reinterpret_cast<void*>(std::uintptr_t{1}));
    // The blind data above needs only the builder; the modulations below need the material's
    // current values.
    if (!material)
        return;
    const std::shared_ptr<moxx::Shader> shader = material->getShader();
    const std::wstring& opacityKey = vistel::opacityModulationKey();
    if (attributes->getType(opacityKey.c_str()) == Attributable::PT_FLOAT) {
        const double d = attributes->getFloat(opacityKey.c_str());
        // The base comes from the material, not the builder: opacity 0.8 with factor 0.5 gives
        // 0.4. Shaders without an opacity key are left alone.
        if (d != 1.0 && shader && shader->hasKey(L"opacity"))
            builder.setFloat(L"opacity", material->getFloat(L"opacity") * d);
    }
    const std::wstring& colorKey = vistel::colorModulationKey();
    if (attributes->getType(colorKey.c_str()) == Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* m = attributes->getFloatArray(colorKey.c_str(), &count);
        // Needs exactly three factors, and all ones count as no change. Colour (0.5, 1, 0.2) with
        // factors (0.5, 1, 1) becomes (0.25, 1, 0.2).
        if (m != nullptr && count == 3 && !(m[0] == 1.0 && m[1] == 1.0 && m[2] == 1.0) && shader &&
            shader->hasKey(L"diffuseColor")) {
            const std::vector<double>& c = material->getFloatArray(L"diffuseColor");
            if (c.size() >= 3) {
                builder.color_r(c[0] * m[0]);
                builder.color_g(c[1] * m[1]);
                builder.color_b(c[2] * m[2]);
            }
        }
    }
}
