#pragma once

#include "moxx/MOXUtils.h"
#include "shapebuffer/LRUCache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
}
namespace moxx {
class Texture;
}

// The bytes of one encoded texture, shared by every material block that embeds it.
struct EncodedTexture {
    std::shared_ptr<const std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// Encoded textures by the full text of the texture's URI, the 50 most recently used kept.
class TextureEncoderCache : public util::LRUCache<std::wstring, EncodedTexture> {
public:
    static constexpr std::size_t CAPACITY = 50;
    TextureEncoderCache() : LRUCache(CAPACITY) {}
    // The reference is valid until the next call.
    virtual const EncodedTexture& get(const std::shared_ptr<moxx::Texture>& texture) = 0;
};

// JPGA streams made by the JPGA encoder with rows kept in buffer order, JFIF headers and the
// ShapeBuffer encoder's "textureQuality"; one encode per URI text while it stays cached.
class JPEGEncoderCache final : public TextureEncoderCache {
public:
    static const std::wstring JPGA_ENCODER_ID;

    // StatusException 20 when the JPGA encoder is not registered.
    explicit JPEGEncoderCache(const mox::AttributeMap* shapeBufferOptions);
    const EncodedTexture& get(const std::shared_ptr<moxx::Texture>& texture) override;

    // Encodes made so far (misses).
    std::size_t encodeCount() const { return encodes; }
    const mox::AttributeMap* getEncoderOptions() const { return encoderOptions.get(); }

private:
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> encoderOptions;
    std::size_t encodes = 0;
};
