// The entry points of the plug-in: the core looks them up by name after loading it.

#include "ArchiveAdaptor.h"
#include "FileAdaptor.h"
#include "LMPResolveMapProvider.h"
#include "mox/Version.h"
#include "moxx/ExtensionManager.h"

#define MOX_ADAPTORS_EXPORT extern "C" __attribute__((visibility("default")))

// The plug-in is built with the core it ships with, so it reports the core's interface version.
MOX_ADAPTORS_EXPORT int getVersionMajor() {
    return mox::getVersion()->versionMajor;
}

MOX_ADAPTORS_EXPORT int getVersionMinor() {
    return mox::getVersion()->versionMinor;
}

MOX_ADAPTORS_EXPORT void registerExtensionFactories(moxx::ExtensionManager* manager) {
    manager->addFactory(new adaptors::FileAdaptorFactory());
    manager->addFactory(
        new adaptors::ArchiveAdaptorFactory(L"zip", L"com.vorn.mox.adaptors.ZipAdaptor", L"Zip Archive Adaptor",
                                            L"Reads entries of zip archives into a stream for decoding."));
    manager->addFactory(
        new adaptors::ArchiveAdaptorFactory(L"lmp", L"com.vorn.mox.adaptors.LMPAdaptor", L"Rule Package Adaptor",
                                            L"Reads entries of rule packages (.lmp) into a stream for decoding."));
    manager->addFactory(new adaptors::LMPResolveMapProviderFactory());
}

// The manager deletes the factories itself.
MOX_ADAPTORS_EXPORT void unregisterExtensionFactories(moxx::ExtensionManager*) {}
