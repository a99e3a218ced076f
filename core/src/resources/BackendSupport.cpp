/*
 * Gives resource code the extension manager by reference, turning its absence into an exception
 * instead of a null pointer.
 */
#include "resources/BackendSupport.h"

#include "moxx/StatusException.h"

namespace resources {

moxx::ExtensionManager& requireManager() {
    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    if (manager == nullptr)
        throw moxx::StatusException(mox::STATUS_NOT_INITIALIZED);
    return *manager;
}

} // namespace resources
