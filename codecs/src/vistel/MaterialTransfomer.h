#pragma once

#include "moxx/EncodePreparator.h"

#include <memory>
#include <string>

// Turns per-shape encoder attributes into material changes while the shapes are prepared: the
// cull-face override and the polygon offset as blind data (read back by the material entries),
// opacity and colour modulations as material values. Stateless; one instance serves every
// encoder.
class MaterialTransfomer final : public moxx::MaterialTransformer {
public:
    void transform(const mox::AttributeMap* attributes, const std::shared_ptr<moxx::Material>& material,
                   moxx::MaterialBuilder& builder) const override;

    static const MaterialTransfomer& instance();
    // False when transform leaves every material of a shape with these attributes as it is: none
    // of the keys it reads is there.
    static bool reads(const mox::AttributeMap* attributes);
};

namespace vistel {

// "/enc/cullFaceOverride": "none" or "back".
const std::wstring& cullFaceOverrideKey();
// "/enc/materialModulation/opacity" and "/enc/materialModulation/color".
const std::wstring& opacityModulationKey();
const std::wstring& colorModulationKey();

} // namespace vistel
