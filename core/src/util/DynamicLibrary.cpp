/*
 * Opens extension libraries in one of two ways behind the same handle type: reading just the names
 * a file exports, or mapping it with dlopen. The handle from load goes to getFunction for lookups
 * and finally to unload, which frees it. Failures are thrown as std::runtime_error, in load and
 * getFunction with the library or function name in front.
 */
#include "util/DynamicLibrary.h"

#include "util/ElfExports.h"
#include "util/common/StringUtils.h"

#include <dlfcn.h>

#include <memory>
#include <set>
#include <stdexcept>

namespace util {

// One of the two members is set, and which one tells getFunction and unload how the library was
// opened.
struct DynamicLibrary::Module {
    void* dl = nullptr;                             // mode 1
    std::unique_ptr<std::set<std::string>> exports; // mode 0
};

namespace {

// Reading the message also clears it, and dlerror returns null when nothing has failed since the
// last read.
std::string lastDlError() {
    const char* e = dlerror();
    return e != nullptr ? e : "";
}

// Stands for every function of an inspected library; it is never called.
void inspectedFunctionToken() {}

} // namespace

DynamicLibrary::Handle DynamicLibrary::load(const std::wstring& path, int mode) {
    const std::string narrow = StringUtils::toOSNarrow(path);
    const std::string prefix = "error while loading library '" + narrow + "': ";
    if (mode == 0) {
        std::set<std::string> names;
        try {
            names = readElfExports(narrow);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(prefix + e.what());
        }
        auto module = std::make_unique<Module>();
        module->exports = std::make_unique<std::set<std::string>>(std::move(names));
        // The caller owns the module from here on and gives it back through unload.
        return module.release();
    }
    if (mode != 1)
        throw std::runtime_error(prefix + "invalid load mode");
    // Drops any older message, so that a failure below reports its own.
    dlerror();
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // The leak check at a fuzzer's exit runs after the plug-ins are unloaded; kept mapped, their
    // frames still have names, so the suppressions of outside libraries' known leaks match.
    void* dl = dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#else
    // RTLD_NOW resolves the library's undefined functions now, so a missing one fails here and not
    // at its first call; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
    // later.
    void* dl = dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (dl == nullptr)
        throw std::runtime_error(prefix + lastDlError());
    auto module = std::make_unique<Module>();
    module->dl = dl;
    return module.release();
}

DynamicLibrary::Function DynamicLibrary::getFunction(Handle handle, const std::string& name) {
    const std::string prefix = "error while loading function '" + name + "': ";
    if (handle == nullptr)
        throw std::runtime_error(prefix + "library not loaded");
    if (handle->exports) {
        if (handle->exports->count(name) == 0)
            throw std::runtime_error(prefix + "undefined symbol: " + name);
        return &inspectedFunctionToken;
    }
    dlerror();
    void* symbol = dlsym(handle->dl, name.c_str());
    if (symbol == nullptr)
        throw std::runtime_error(prefix + lastDlError());
    return reinterpret_cast<Function>(symbol);
}

void DynamicLibrary::unload(Handle& handle) {
    if (handle == nullptr)
        return;
    if (handle->dl != nullptr) {
        dlerror();
        // A failed close throws before the delete, so the caller's handle stays set.
        if (dlclose(handle->dl) != 0)
            throw std::runtime_error("!!! error while unloading extension library: " + lastDlError());
    }
    delete handle;
    handle = nullptr;
}

} // namespace util
