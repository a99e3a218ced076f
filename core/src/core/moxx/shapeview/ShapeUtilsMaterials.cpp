#include "core/moxx/materials/MaterialImpl.h"
#include "moxx/ShapeUtils.h"

namespace moxx::ShapeUtils {

std::shared_ptr<Material> combineMaterials(const Material& first, const Material& second) {
    const util::Material& over = dynamic_cast<const MaterialImpl&>(first).getValues();
    const util::Material& under = dynamic_cast<const MaterialImpl&>(second).getValues();
    // The first material's own values win; with none of its own the second stays as it is.
    return std::make_shared<MaterialImpl>(under.applyValues(over.getOwnValues()));
}

} // namespace moxx::ShapeUtils
