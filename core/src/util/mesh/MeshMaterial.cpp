#include "util/mesh/MeshMaterial.h"

namespace util {

Material makeDefaultMeshMaterial() {
    return Material(Shader::getEmptyShader());
}

bool haveEqualOwnValues(const Material& a, const Material& b) {
    return a.ownValues() == b.ownValues();
}

} // namespace util
