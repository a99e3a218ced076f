/*
 * Combines a shape material with a mesh material, caching the combination by the value sets of
 * both and finishing each result for the mesh at hand.
 */
#include "generate/RenderMaterial.h"

#include "util/materials/CoreShaderKeyIndices.h"

MaterialValueKey materialValueKey(const util::Material& material) {
    return {&material.ownValues(), &material.fallbackValues()};
}

util::Material getRenderMaterial(const util::Mesh& mesh, const util::Material& shapeMaterial,
                                 RenderMaterialCache& cache, bool highlight) {
    auto& byMesh = cache[materialValueKey(shapeMaterial)];
    const MaterialValueKey meshKey = materialValueKey(mesh.material);
    auto found = byMesh.find(meshKey);
    if (found == byMesh.end())
        found = byMesh.emplace(meshKey, mesh.material.applyValues(shapeMaterial.getOwnValues())).first;
    // Works on a copy: meshes with equal materials share the cached entry, while unmapped textures
    // depend on the mesh and the name on highlight.
    util::Material result = found->second;
    result.removeUnmappedTextures(mesh);
    if (highlight)
        result.setString(util::getCoreShaderKeyIndices(result.ownValues()).name, L"/tf/specialAlpha");
    return result;
}

void setDiffuseColor(util::Material& material, double r, double g, double b) {
    material.setDiffuseColor({r, g, b});
}
