#pragma once

#include <string>

namespace common {

// The file extension of an image MIME type, matched exactly (case-sensitive); ".unknown" for
// any other type.
std::string textureFileExtension(const std::wstring& mimeType);

} // namespace common
