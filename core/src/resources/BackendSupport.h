#pragma once

#include "moxx/ExtensionManager.h"

namespace resources {

// The process-wide extension manager; moxx::StatusException 34 "Not initialized." before start-up
// and after shutdown, when there is none.
moxx::ExtensionManager& requireManager();

} // namespace resources
