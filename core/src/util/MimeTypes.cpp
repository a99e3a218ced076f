#include "util/MimeTypes.h"

#include "util/common/StringUtils.h"

namespace util {

std::string mimeTypeToFileExtension(const std::wstring& contentType) {
    const std::string type = StringUtils::toOSNarrow(contentType);
    if (type == "image/png")
        return ".png";
    if (type == "image/jpeg")
        return ".jpg";
    if (type == "image/tiff")
        return ".tif";
    if (type == "image/vnd-ms.dds")
        return ".dds";
    return ".unknown";
}

} // namespace util
