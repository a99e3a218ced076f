#include "api/StartupHooks.h"

#include "util/BuiltinMaterial.h"

namespace StartupHooks {

void buildBuiltinShaderAndMaterial() {
    util::initBuiltinShaderAndMaterial();
}

// Filled by the generation work: the executor pool's release.
void releaseExecutorPool() {}

} // namespace StartupHooks
