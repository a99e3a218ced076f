#include "moxx/ExtensionManager.h"

namespace moxx {

namespace {

// Set and cleared on the start-up thread while no other call is under way; read afterwards.
ExtensionManager* currentManager = nullptr;

} // namespace

ExtensionManager::ExtensionManager() = default;
ExtensionManager::~ExtensionManager() = default;

ExtensionManager* const& ExtensionManager::instance() {
    return currentManager;
}

void ExtensionManager::setInstance(ExtensionManager* manager) {
    currentManager = manager;
}

} // namespace moxx
