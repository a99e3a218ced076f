#pragma once

#include "CodecsTestSupport.h"
#include "Registration.h"
#include "moxx/ExtensionManager.h"

namespace codecstest {

// The core without plug-ins, with the factories of the static codecs library added, as the
// plug-in would add them.
class StartedCodecs {
public:
    StartedCodecs() { codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList()); }
    Library library;
};

} // namespace codecstest
