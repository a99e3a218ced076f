#pragma once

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

    const std::vector<std::wstring>& getKeys() const override;
    bool hasKey(const std::wstring& key) const override;
    // std::domain_error "unknown  key '<key>'" for a key outside the metadata keys.
    std::uint8_t getType(const std::wstring& key) const override;
    std::uint8_t getBool(const std::wstring& key) const override;
    std::int32_t getInt(const std::wstring& key) const override;
    double getFloat(const std::wstring& key) const override;
    const std::wstring& getString(const std::wstring& key) const override;
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const override;
    const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const override;
    const std::vector<double>& getFloatArray(const std::wstring& key) const override;
    const std::vector<std::wstring>& getStringArray(const std::wstring& key) const override;
    // "/core/MD5Hash": the 16 digest bytes of the pixels.
    void* getBlindData(const std::wstring& key) const override;

    // The metadata of a made texture cannot change: StatusException 25.
    void setBool(const std::wstring& key, std::uint8_t value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    void setBlindData(const std::wstring& key, void* value) override;

    const std::shared_ptr<moxx::URI>& getURI() const { return uri; }
    const std::shared_ptr<const util::Texture>& getTexture() const { return texture; }
    // The header fields; the defaults for a texture without a header block.
    const util::TextureHeader& header() const { return fields; }
    const std::wstring& getPayloadString() const { return payloadString; }

private:
    std::shared_ptr<moxx::URI> uri;
    std::shared_ptr<const util::Texture> texture;
    std::wstring payloadString;
    util::TextureHeader fields;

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

    const std::vector<std::wstring>& getKeys() const override;
    bool hasKey(const std::wstring& key) const override;
    std::uint8_t getType(const std::wstring& key) const override;
    std::uint8_t getBool(const std::wstring& key) const override;
    std::int32_t getInt(const std::wstring& key) const override;
    double getFloat(const std::wstring& key) const override;
    const std::wstring& getString(const std::wstring& key) const override;
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const override;
    const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const override;
    const std::vector<double>& getFloatArray(const std::wstring& key) const override;
    const std::vector<std::wstring>& getStringArray(const std::wstring& key) const override;
    void* getBlindData(const std::wstring& key) const override;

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
    bool equals(const moxx::ComparableContent& other) const;

    std::unique_ptr<detail::TexturePayload> payload;
    mutable std::mutex pixelMutex;
    mutable std::shared_ptr<util::Datablock> pixels;
};

// A texture named after the URI's text, owning the 1208-byte header block and the pixel bytes
// (both arrays of std::uint8_t). adopted becomes true once the texture has taken both blocks; a
// throw before that leaves them with the caller.
std::shared_ptr<moxx::Texture> createTextureImpl(const std::shared_ptr<moxx::URI>& uri, std::uint8_t* header,
                                                 std::uint8_t* pixels, bool* adopted = nullptr);
