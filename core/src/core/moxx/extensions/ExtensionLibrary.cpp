#include "core/moxx/extensions/ExtensionLibrary.h"

#include "moxx/LogFormatter.h"
#include "util/common/StringUtils.h"

#include <stdexcept>

namespace {

const char* const REQUIRED_FUNCTIONS[] = {"registerExtensionFactories", "unregisterExtensionFactories",
                                          "getVersionMajor", "getVersionMinor"};

} // namespace

ExtensionLibrary::ExtensionLibrary(const std::filesystem::path& path) : fileName(path.filename().string()) {
    if (!hasRequiredFunctions(path))
        throw std::invalid_argument("Library does not expose required functions.");
    // The library's own dependencies are found through its RUNPATH, so no search folder is set.
    try {
        handle = util::DynamicLibrary::load(util::StringUtils::toOSWide(path.string()), 1);
    } catch (const std::exception& e) {
        moxx::LogFormatter(mox::LOG_ERROR, std::string("failed to load library: "), e);
        handle = nullptr;
    }
}

ExtensionLibrary::~ExtensionLibrary() {
    try {
        util::DynamicLibrary::unload(handle);
    } catch (const std::exception& e) {
        moxx::LogFormatter(mox::LOG_ERROR, std::string("failed to unload library"), e);
    } catch (...) {
    }
}

bool ExtensionLibrary::hasRequiredFunctions(const std::filesystem::path& path) {
    bool found = false;
    try {
        // Mode 0 reads the symbol table only; the addresses it gives are never called.
        util::DynamicLibrary::Handle probe = util::DynamicLibrary::load(util::StringUtils::toOSWide(path.string()), 0);
        found = true;
        for (const char* name : REQUIRED_FUNCTIONS) {
            try {
                util::DynamicLibrary::getFunction(probe, name);
            } catch (const std::runtime_error&) {
                found = false;
                break;
            }
        }
        util::DynamicLibrary::unload(probe);
    } catch (const std::exception& e) {
        moxx::LogFormatter(mox::LOG_ERROR, std::string("Failed to check for compatible extension library: "), e);
    }
    return found;
}
