#pragma once

#include "util/DynamicLibrary.h"

#include <filesystem>
#include <string>

namespace moxx {
class ExtensionManager;
}

// One loaded extension library. The file is probed for the entry points without running any of
// its code before it is loaded; the module is unloaded when the object goes.
class ExtensionLibrary {
public:
    using RegisterFunction = void (*)(moxx::ExtensionManager*);
    using VersionFunction = int (*)();

    // Probes, then loads. std::invalid_argument "Library does not expose required functions." when
    // the probe fails; a failed full load is logged and leaves the handle empty.
    explicit ExtensionLibrary(const std::filesystem::path& path);
    ~ExtensionLibrary();
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;

    // Whether the file exports all four entry points, read from its symbol table only.
    static bool hasRequiredFunctions(const std::filesystem::path& path);

    // The last element of the path, for messages.
    const std::string& getFileName() const { return fileName; }
    bool isLoaded() const { return handle != nullptr; }

    // The entry point of that name; std::runtime_error when it is missing.
    template <typename F> F getFunction(const char* name) const {
        return reinterpret_cast<F>(util::DynamicLibrary::getFunction(handle, name));
    }

private:
    std::string fileName;
    util::DynamicLibrary::Handle handle = nullptr;
};
