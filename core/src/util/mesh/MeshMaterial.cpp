#include "util/mesh/MeshMaterial.h"

#include "util/materials/Shader.h"

#include <cstdint>
#include <optional>

namespace util {

Material makeDefaultMeshMaterial() {
    // Making a material interns its value set under the registry's lock, which every worker
    // would queue on (component splits make one per trim plane); a copy shares the interned set.
    thread_local std::optional<Material> made;
    thread_local std::uint64_t madeAt = 0;
    const std::uint64_t generation = Shader::defaultShaderGeneration();
    if (!made || madeAt != generation) {
        made.emplace(Shader::getEmptyShader());
        madeAt = generation;
    }
    return *made;
}

bool haveEqualOwnValues(const Material& a, const Material& b) {
    return a.ownValues() == b.ownValues();
}

} // namespace util
