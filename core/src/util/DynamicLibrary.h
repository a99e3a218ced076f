#pragma once

#include <string>

namespace util {

// Loads extension libraries and finds their entry points.
class DynamicLibrary {
public:
    struct Module;
    using Handle = Module*;
    using Function = void (*)();

    // Mode 0 only reads the file's exported symbols (no code of the library runs; functions found
    // on such a handle are tokens that must never be called); mode 1 loads it for use.
    static Handle load(const std::wstring& path, int mode);
    static Function getFunction(Handle handle, const std::string& name);
    // Unloads and clears the handle; a null handle is ignored.
    static void unload(Handle& handle);
};

} // namespace util
