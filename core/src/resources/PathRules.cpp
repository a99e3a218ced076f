#include "resources/PathRules.h"

#include "util/common/StringUtils.h"

#include <boost/filesystem/path.hpp>

static_assert(BOOST_FILESYSTEM_VERSION == 3, "URI file-name rules are those of Boost.Filesystem version 3");

namespace resources::PathRules {

namespace {

// Paths go through their UTF-8 form: the narrow path type then takes the bytes as they are,
// whatever the process locale.
boost::filesystem::path toPath(const std::wstring& path) {
    return boost::filesystem::path(util::StringUtils::toUTF8(path));
}

std::wstring fromPath(const boost::filesystem::path& path) {
    return util::StringUtils::fromUTF8(path.string());
}

} // namespace

std::wstring extension(const std::wstring& path) {
    return fromPath(toPath(path).extension());
}

std::wstring stem(const std::wstring& path) {
    return fromPath(toPath(path).stem());
}

std::wstring replaceFilename(const std::wstring& path, const std::wstring& name) {
    // A path of slashes only has no file name to remove; Boost 1.74 throws on four or more of
    // them, where one to three give the bare name.
    if (!path.empty() && path.find_first_not_of(L'/') == std::wstring::npos)
        return fromPath(toPath(name));
    boost::filesystem::path p = toPath(path);
    p.remove_filename();
    p /= toPath(name);
    return fromPath(p);
}

std::wstring replaceExtension(const std::wstring& path, const std::wstring& newExtension) {
    boost::filesystem::path p = toPath(path);
    p.replace_extension(toPath(newExtension));
    return fromPath(p);
}

} // namespace resources::PathRules
