/*
 * Wraps raw header and pixel arrays in owning blocks and stamps the pixels' digest into the
 * header. Both filled constructors derive the pixel byte count from width, height and format, then
 * hand the arrays to adopt, which also sets the valid flag. They set the name first because adopt
 * reads it for that flag.
 */
#include "util/materials/SimpleTexture.h"

#include "util/MD5.h"
#include "util/materials/TextureHeader.h"

#include <cstring>
#include <stdexcept>

namespace util {

SimpleTexture::SimpleTexture() : pixelBlock(std::make_shared<UInt8ArrayDatablock>()) {}

SimpleTexture::SimpleTexture(const std::wstring& name, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                             std::uint8_t* pixels) {
    this->name = name;
    const std::uint64_t count = texturePixelByteCount(width, height, format);
    TextureHeader fields;
    fields.width = width;
    fields.height = height;
    fields.format = format;
    // Frees the header if adopt throws. Once adopt returns, the header block owns the array, so
    // release must follow or it would be deleted twice.
    auto headerBytes = std::make_unique<std::uint8_t[]>(TEXTURE_HEADER_SIZE);
    std::memcpy(headerBytes.get(), &fields, TEXTURE_HEADER_SIZE);
    adopt(headerBytes.get(), pixels, count);
    headerBytes.release();
}

SimpleTexture::SimpleTexture(const std::wstring& name, std::uint8_t* header, std::uint8_t* pixels) {
    if (header == nullptr)
        throw std::invalid_argument("texture header is null");
    this->name = name;
    TextureHeader fields;
    std::memcpy(&fields, header, TEXTURE_HEADER_SIZE);
    // The count comes from the header's own fields: 4 x 2 in format 3 means pixels must hold 4 * 3
    // * 2 = 24 bytes.
    adopt(header, pixels, texturePixelByteCount(fields.width, fields.height, fields.format));
}

void SimpleTexture::adopt(std::uint8_t* headerBytes, std::uint8_t* pixels, std::uint64_t pixelCount) {
    // Both blocks start empty, so a failed second allocation leaves the arrays with the caller.
    auto headerBlock = std::make_shared<UInt8ArrayDatablock>();
    auto pixelHolder = std::make_shared<UInt8ArrayDatablock>();

    // Null pixels with a non-zero size cannot be read: the texture is invalid and its content
    // hash is zero. The byte count is below 4 GiB here, so it fits the digest's count.
    std::uint8_t* hash = headerBytes + TEXTURE_HEADER_HASH_OFFSET;
    if (pixels == nullptr && pixelCount != 0)
        std::memset(hash, 0, 16);
    else
        computeMD5(pixels, static_cast<std::uint32_t>(pixelCount), hash);

    headerBlock->reset(headerBytes, TEXTURE_HEADER_SIZE);
    pixelHolder->reset(pixels, pixelCount);
    header = std::move(headerBlock);
    pixelBlock = std::move(pixelHolder);
    valid = !name.empty() && pixels != nullptr;
}

std::shared_ptr<Datablock> SimpleTexture::getPixelData() const {
    return pixelBlock;
}

bool SimpleTexture::hasPixelData() const {
    return pixelBlock && pixelBlock->getData() != nullptr;
}

} // namespace util
