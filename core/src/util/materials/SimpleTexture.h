#pragma once

#include "util/materials/Texture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace util {

// A texture whose pixel bytes are in memory. Its header holds the MD5 digest of the pixels, so
// equal content is recognised whatever the texture's name.
class SimpleTexture : public Texture {
public:
    // The empty texture: no name, no header, no pixel bytes, not valid.
    SimpleTexture();

    // Builds the default header with the given width, height and pixel format code. pixels is an
    // array of std::uint8_t of at least width x height x bytes-per-pixel bytes; the texture owns
    // it once the constructor returns. On a throw (bad format, 4 GiB or more of pixels, memory)
    // the caller keeps the pixels.
    SimpleTexture(const std::wstring& name, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                  std::uint8_t* pixels);

    // header is a 1208-byte array of std::uint8_t holding a util::TextureHeader; its content hash
    // is replaced by the digest of the pixels. The texture owns header and pixels once the
    // constructor returns; on a throw the caller keeps both.
    SimpleTexture(const std::wstring& name, std::uint8_t* header, std::uint8_t* pixels);

    std::shared_ptr<Datablock> getPixelData() const override;
    bool hasPixelData() const override;

private:
    // Hashes the pixels into the header bytes and takes over both arrays. Nothing in it throws
    // once the two blocks are allocated.
    void adopt(std::uint8_t* headerBytes, std::uint8_t* pixels, std::uint64_t pixelCount);

    std::shared_ptr<UInt8ArrayDatablock> pixelBlock;
};

} // namespace util
