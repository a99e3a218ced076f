/*
 * Turns an image MIME type into a file extension by narrowing the wide string and comparing it
 * with a small static table, falling back to a fixed placeholder extension when nothing matches.
 */
#include "common/TextureFileExtension.h"

#include "util/common/StringUtils.h"

#include <array>
#include <utility>

namespace common {

std::string textureFileExtension(const std::wstring& mimeType) {
    static const std::array<std::pair<const char*, const char*>, 4> extensions{{
        {"image/png", ".png"},
        {"image/jpeg", ".jpg"},
        {"image/tiff", ".tif"},
        {"image/vnd-ms.dds", ".dds"},
    }};
    const std::string narrow = util::StringUtils::toOSNarrow(mimeType);
    for (const auto& [type, extension] : extensions)
        if (narrow == type)
            return extension;
    return ".unknown";
}

} // namespace common
