#pragma once

// Textures embedded in a shape buffer's material blocks, made reachable as resources: the
// provider lists them as "img" + number entries whose values are "shp" composite URIs of the
// form shp:<shape buffer>!/offset/size/name?items; the adaptor reads such a byte range back.

#include "moxx/ResolveMapProvider.h"
#include "moxx/StreamAdaptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace common::mpr {
class MaterialPropertyTexture;
}

class ShapeBufferResolveMapProvider final : public moxx::ResolveMapProvider {
public:
    // Null for a file that is no multipatch record or has no materials.
    const mox::ResolveMap* createResolveMap(std::shared_ptr<moxx::URI> uri) const override;

    // std::invalid_argument "Unsupported number of bytes per pixel: <bpp>" for raw pixels whose
    // bpp is not 1 to 4.
    static std::shared_ptr<moxx::URI> createTextureURI(const std::shared_ptr<moxx::URI>& shapeBuffer,
                                                       const common::mpr::MaterialPropertyTexture& texture,
                                                       const std::wstring& number);
};

class ShapeBufferAdaptor final : public moxx::StreamAdaptor {
public:
    // A stream over a copy of the bytes that "/offset/size/name" names in the nested URI: status
    // 30 for a malformed path, 12 for a failed seek, 11 for a range the shape buffer does not
    // hold.
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override;
    void destroyStream(std::istream* stream) override;

    // (offset, size) of "/offset/size/name", each a non-negative signed 32-bit decimal number;
    // StatusException 30 (with its error line) otherwise.
    static std::pair<std::int64_t, std::int64_t> parseResourcePath(const std::wstring& path);
};
