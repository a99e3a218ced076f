#pragma once

#include <string>
#include <vector>

namespace common {

// The three pieces of an embedded-resource path "/offset/size/name", unparsed; logs and throws
// moxx::StatusException (STATUS_ILLEGAL_VALUE) for a path of one character or less or of another
// number of pieces.
std::vector<std::wstring> splitResourcePath(const std::wstring& path);

} // namespace common
