#include "api/StartupHooks.h"

namespace StartupHooks {

// Filled by the materials work: initBuiltinShaderAndMaterial().
void buildBuiltinShaderAndMaterial() {}

// Filled by the generation work: the executor pool's release.
void releaseExecutorPool() {}

} // namespace StartupHooks
