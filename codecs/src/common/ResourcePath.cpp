/*
 * Cuts a resource path at its slashes and insists on three pieces.
 */
#include "common/ResourcePath.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"

namespace common {

std::vector<std::wstring> splitResourcePath(const std::wstring& path) {
    if (path.size() <= 1) {
        moxx::LogError("Resource path is too short: %1%") % path;
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    }
    std::vector<std::wstring> pieces(1);
    // Index 0 is skipped without a look, as the leading slash. Empty pieces count too: "/10//a"
    // gives "10", "" and "a".
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == L'/')
            pieces.emplace_back();
        else
            pieces.back() += path[i];
    }
    if (pieces.size() != 3) {
        moxx::LogError("Resource path does not follow offset/size/name syntax: %1%") % path;
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    }
    return pieces;
}

} // namespace common
