#pragma once

// UTF-8 and wide text through the library's public conversions, and file URIs of local paths.

#include <string>

namespace host {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
// "file:" and the absolute, percent-encoded form of the path.
std::wstring fileURI(const std::string& path);

} // namespace host
