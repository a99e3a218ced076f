#include "i3s/MaterialDefinition.h"

#include "moxx/Material.h"
#include "moxx/Texture.h"

namespace i3s {

MaterialDefinition::MaterialDefinition(const FeatureInputs& features, bool backfaceCulling) : cullBack(backfaceCulling) {
    for (const FeatureInput& f : features)
        for (const ElementInput& e : f.elements) {
            materials.insert(materials.end(), e.materials.begin(), e.materials.end());
            meshes.insert(meshes.end(), e.meshes.begin(), e.meshes.end());
        }
    if (!materials.empty())
        material = materials.front();
    semiTransparent = material && material->opacity() < 1.0;
    computeOpacityKind();
}

void MaterialDefinition::computeOpacityKind() {
    opacityKind = 1;
    for (const auto& m : materials) {
        if (!m)
            continue;
        for (const auto& t : m->opacityMap())
            if (t && t->isValid() && (t->getFormat() == moxx::Texture::RGB8 || t->getFormat() == moxx::Texture::RGBA8))
                opacityKind = 2;
    }
    blend = semiTransparent || opacityKind == 2;
}

} // namespace i3s
