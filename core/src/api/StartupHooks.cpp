#include "api/StartupHooks.h"

#include "builtins/materials/MaterialAttributeTables.h"
#include "generate/ThreadedExecutor.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/MaterialListing.h"

namespace StartupHooks {

void buildBuiltinShaderAndMaterial() {
    util::initBuiltinShaderAndMaterial();
    // The rule language's material attribute tables read the shader's key indices.
    materials::buildMaterialAttributeTable();
    util::buildMaterialShortNameTable();
}

// Every pooled executor stops and joins its workers.
void releaseExecutorPool() {
    util::destroyExecutorPool();
}

} // namespace StartupHooks
