/*
 * Resolves the link /proc/self/exe to find the running binary, so the result does not depend on
 * the working directory or on how the program was called.
 */
#include "PluginDirs.h"

#include <filesystem>
#include <system_error>

namespace host {

std::vector<std::string> defaultPluginDirs() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path dir = exe.parent_path();
    const std::filesystem::path installed = (dir / MOX_HOST_INSTALLED_PLUGINS).lexically_normal();
    if (std::filesystem::is_directory(installed, error))
        return {installed.string()};
    // Neither folder is checked for existence here.
    return {(dir / MOX_HOST_BUILD_ADAPTORS).lexically_normal().string(),
            (dir / MOX_HOST_BUILD_CODECS).lexically_normal().string()};
}

} // namespace host
