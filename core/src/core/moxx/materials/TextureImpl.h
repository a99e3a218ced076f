#pragma once

#include "attributes/AttributableMembers.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "util/materials/Texture.h"
#include "util/materials/TextureHeader.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace detail {

// The metadata of a texture as read-only typed attributes, read from its header block. Texts and
// arrays are filled once, on first read, and then returned by reference.
class TexturePayload : public moxx::Attributable, public moxx::AttributableSetter {
public:
    TexturePayload(std::shared_ptr<moxx::URI> uri, std::shared_ptr<const util::Texture> texture);
    // The URI is parsed from the texture's name; a null texture gets the empty URI.
    explicit TexturePayload(const std::shared_ptr<const util::Texture>& texture);
    ~TexturePayload() override;

    // getType throws std::domain_error "unknown  key '<key>'" for a key outside the metadata keys;
    // getBlindData answers "/core/MD5Hash" with the 16 digest bytes of the pixels.
    MOX_ATTRIBUTABLE_GETTERS

    // The metadata of a made texture cannot change: StatusException 25.
    MOX_REFUSE_ATTRIBUTABLE_SETTERS

    const std::shared_ptr<moxx::URI>& getURI() const { return uri; }
    const std::shared_ptr<const util::Texture>& getTexture() const { return texture; }
    // The header's size fields; the defaults for a texture without a header block.
    std::uint32_t width() const { return head.width; }
    std::uint32_t height() const { return head.height; }
    std::uint32_t format() const { return head.format; }
    const std::wstring& getPayloadString() const { return payloadString; }

private:
    [[noreturn]] void refuseWrite() const;

    std::shared_ptr<moxx::URI> uri;
    std::shared_ptr<const util::Texture> texture;
    std::wstring payloadString;
    // Every material's wrapper of a texture has a payload: only the fields read often are copied
    // here, the rest of the 1208-byte header is read from the texture's block when asked for.
    struct Head {
        std::uint32_t width, height, format;
    } head;
    static Head readHead(const std::shared_ptr<const util::Texture>& texture);

    mutable std::mutex cacheMutex;
    mutable std::wstring formatCache, unitCache, projectionRefCache;
    mutable std::vector<double> offsetCache, scaleCache, noDataValueCache, geoTransformCache;
};

} // namespace detail

// The extension-API texture over a payload. Equal textures wrap the same util::Texture.
class TextureImpl : public moxx::Texture {
public:
    explicit TextureImpl(std::unique_ptr<detail::TexturePayload> payload);
    explicit TextureImpl(const std::shared_ptr<const util::Texture>& texture);
    ~TextureImpl() override;

    MOX_FORWARD_ATTRIBUTABLE_GETTERS

    bool operator==(const moxx::ComparableContent& other) const override;
    bool isEqual(const moxx::ComparableContent& other) const override;
    bool operator!=(const moxx::ComparableContent& other) const override;
    // Throws std::bad_cast when the other content is not a TextureImpl.
    bool operator<(const moxx::ComparableContent& other) const override;

    std::shared_ptr<moxx::URI> getURI() const override;
    bool isValid() const override;
    const std::uint8_t* getBuffer() const override;
    std::size_t getBufferSize() const override;
    std::uint32_t getWidth() const override;
    std::uint32_t getHeight() const override;
    PixelFormat getFormat() const override;
    const std::wstring& getPayloadString() const override;

    // The core-side texture record (null for a wrapper of no texture).
    const std::shared_ptr<const util::Texture>& getUtilTexture() const { return payload->getTexture(); }

private:
    const moxx::Attributable& attributeSource() const { return *payload; }
    bool equals(const moxx::ComparableContent& other) const;

    std::unique_ptr<detail::TexturePayload> payload;
    mutable std::mutex pixelMutex;
    mutable std::shared_ptr<util::Datablock> pixels;
};

// The wrapper a material hands out for one of its textures. Every material's empty slots share the
// one wrapper of the empty texture: wrappers are read-only, and a city's materials have many.
std::shared_ptr<TextureImpl> wrapMaterialTexture(const std::shared_ptr<const util::Texture>& texture);

// A texture named after the URI's text, owning the 1208-byte header block and the pixel bytes
// (both arrays of std::uint8_t). adopted becomes true once the texture has taken both blocks; a
// throw before that leaves them with the caller.
std::shared_ptr<moxx::Texture> createTextureImpl(const std::shared_ptr<moxx::URI>& uri, std::uint8_t* header,
                                                 std::uint8_t* pixels, bool* adopted = nullptr);
