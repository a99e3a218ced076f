// The cores of the own-core test program: each test starts its own and shuts it down as it ends.
// A core does not start again in a process once shut down, so these tests run one to a process,
// as ctest runs them.
#include "UnitSupport.h"

#include "testsupport/StartedLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace codecstest {

struct Library::Started {
    explicit Started(mox::LogLevel level) : core(std::vector<std::wstring>{}, level) {}
    testsupport::StartedLibrary core;
};

Library::Library(mox::LogLevel level) : started(std::make_unique<Started>(level)) {}

Library::~Library() = default;

const mox::Object* Library::handle() const {
    return started->core.handle;
}

StartedCodecs::StartedCodecs() {
    if (library.handle() != nullptr)
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
}

} // namespace codecstest
