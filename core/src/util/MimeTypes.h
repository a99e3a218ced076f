#pragma once

#include <string>

namespace util {

// File extension of an image content type: ".png", ".jpg", ".tif", ".dds", else ".unknown".
// The type must match exactly (no case folding, no aliases).
std::string mimeTypeToFileExtension(const std::wstring& contentType);

} // namespace util
