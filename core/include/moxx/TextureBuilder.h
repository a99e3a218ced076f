#pragma once

#include "mox/API.h"
#include "moxx/Attributable.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

// Builds textures from pixel bytes and the metadata set beforehand. Only "unit" and
// "projectionRef" (text) and "offset", "scale", "noDataValue" and "geoTransform" (numbers) can
// be set; every other key or kind throws StatusException 25 ("Key not supported.").
class MOX_CORE_API TextureBuilder : public AttributableSetter {
public:
    TextureBuilder();
    TextureBuilder(const TextureBuilder&) = delete;
    TextureBuilder& operator=(const TextureBuilder&) = delete;
    ~TextureBuilder() override;

    // data is an array of width x height x bytes-per-pixel bytes allocated with new[]; the
    // texture owns it once the call returns. Null data for a texture with pixels, a bad format
    // or 4 GiB of pixels or more throw std::invalid_argument, and the caller keeps data.
    // The builder keeps its metadata for the next texture.
    std::shared_ptr<Texture> createTexture(std::shared_ptr<URI> uri, std::uint32_t width, std::uint32_t height,
                                           const Texture::PixelFormat& format, std::uint8_t* data);
    // As createTexture; the builder starts again from the default metadata.
    std::shared_ptr<Texture> createTextureAndReset(std::shared_ptr<URI> uri, std::uint32_t width, std::uint32_t height,
                                                   const Texture::PixelFormat& format, std::uint8_t* data);

    void setBool(const std::wstring& key, std::uint8_t value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    // "unit" (at most 31 bytes of UTF-8) or "projectionRef" (at most 1023).
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    // Overwrites the leading elements of "offset", "scale", "noDataValue" (3) or "geoTransform"
    // (6); values beyond the field are ignored.
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    void setBlindData(const std::wstring& key, void* value) override;

private:
    std::shared_ptr<Texture> create(std::shared_ptr<URI> uri, std::uint32_t width, std::uint32_t height,
                                    Texture::PixelFormat format, std::uint8_t* data, bool reset);

    std::uint8_t* header; // the 1208-byte description under construction, never null
};

} // namespace moxx
