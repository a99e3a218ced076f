/*
 * Joins a stream name to its base folder and marks whether it stays inside: base "out" and name
 * "a/../b" give "out/b".
 */
#include "api/callbacks/OutputPath.h"

#include "util/common/StringUtils.h"

#include <filesystem>

namespace {

std::wstring joined(const std::wstring& baseDir, const std::wstring& name) {
    if (baseDir.empty())
        return name;
    if (baseDir.back() == L'/' || (!name.empty() && name.front() == L'/'))
        return baseDir + name;
    return baseDir + L'/' + name;
}

} // namespace

OutputPath resolveOutputPath(const std::wstring& baseDir, const std::wstring& name) {
    OutputPath result;
    result.path = joined(baseDir, name);
    const std::filesystem::path relative(util::StringUtils::toOSNarrow(name));
    if (relative.has_root_name() || relative.has_root_directory())
        return result;
    // After lexical normalisation a name that climbs out starts with "..".
    const std::filesystem::path normal = relative.lexically_normal();
    // An empty name normalises to an empty path with no first element to read, so emptiness is
    // tested first; such a name counts as inside.
    if (!normal.empty() && *normal.begin() == "..")
        return result;
    result.inside = true;
    result.path = joined(baseDir, util::StringUtils::toOSWide(normal.string()));
    return result;
}
