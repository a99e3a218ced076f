// The entry points of the plug-in, the only symbols it exports: the core looks them up by name
// after loading it.

#include "Registration.h"

#define MOX_CODECS_EXPORT extern "C" __attribute__((visibility("default")))

namespace moxx {
class ExtensionManager;
}

MOX_CODECS_EXPORT int getVersionMajor() {
    return 2;
}

MOX_CODECS_EXPORT int getVersionMinor() {
    return 4;
}

MOX_CODECS_EXPORT void registerExtensionFactories(moxx::ExtensionManager* manager) {
    if (manager != nullptr)
        codecs::registerFactories(*manager, codecs::registrationList());
}

// The core passes its manager here too; the factories are the manager's to delete.
MOX_CODECS_EXPORT void unregisterExtensionFactories(moxx::ExtensionManager*) {
    codecs::unregisterFactories();
}
