#include "api/StartupHooks.h"

#include "generate/ThreadedExecutor.h"
#include "util/BuiltinMaterial.h"

namespace StartupHooks {

void buildBuiltinShaderAndMaterial() {
    util::initBuiltinShaderAndMaterial();
}

// Every pooled executor stops and joins its workers.
void releaseExecutorPool() {
    util::destroyExecutorPool();
}

} // namespace StartupHooks
