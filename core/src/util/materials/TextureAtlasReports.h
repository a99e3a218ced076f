#pragma once

#include "util/materials/Texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mox {
class SimpleOutputCallbacks;
}

namespace util {

// Rejection reasons as bits: 1 "uv range", 2 "layer trafo", 4 "texture format".
void reportRejectedTextures(mox::SimpleOutputCallbacks& callbacks,
                            const std::map<std::shared_ptr<const Texture>, std::uint32_t>& rejected);

// One member of an atlas as its report shows it.
struct AtlasMemberReport {
    std::wstring name;
    std::pair<std::uint32_t, std::uint32_t> sourceSize;
    std::pair<std::uint32_t, std::uint32_t> scaledSize;
    bool scaled;
    std::pair<std::int32_t, std::int32_t> position;
    std::pair<std::uint32_t, std::uint32_t> sizeInAtlas;
};

void reportAtlas(mox::SimpleOutputCallbacks& callbacks, const std::wstring& atlasName, std::uint32_t width,
                 std::uint32_t height, std::uint32_t bytesPerPixel, const std::vector<AtlasMemberReport>& members);

} // namespace util
