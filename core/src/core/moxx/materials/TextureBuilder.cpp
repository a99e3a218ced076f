/*
 * Collects texture metadata in one header block and stamps it into the textures it creates. The
 * setters copy the block into a TextureHeader, change one field and copy it back, so a refused key
 * leaves the block as it was. create works on a copy of that block, adds size and format, and
 * hands it over with the pixels; the metadata then serves for the next texture unless a reset was
 * asked for.
 */
#include "moxx/TextureBuilder.h"

#include "core/moxx/materials/TextureImpl.h"
#include "moxx/StatusException.h"
#include "util/materials/TextureHeader.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace moxx {

namespace {

// Gives the block the bytes of a default-constructed TextureHeader. The constructor and a reset
// both go through here, so a reset builder has the same metadata as a new one.
void writeDefaults(std::uint8_t* block) {
    const util::TextureHeader defaults;
    std::memcpy(block, &defaults, util::TEXTURE_HEADER_SIZE);
}

// Marked noreturn because the setters rely on it: after the last else, setFloatArray would
// otherwise go on to copy into a null target.
[[noreturn]] void notSupported() {
    throw StatusException(mox::STATUS_KEY_NOT_SUPPORTED);
}

// The text as UTF-8, cut to fit the field with its terminating NUL.
void writeText(char* field, std::size_t size, const std::wstring& value) {
    const std::string utf8 = util::StringUtils::toUTF8(value);
    // Clearing the whole field first removes the tail of a longer earlier text and supplies the
    // final NUL. The limit counts bytes, not characters: a field of 8 bytes keeps the first 7 of a
    // 10-byte text. Text after an embedded NUL is dropped.
    std::memset(field, 0, size);
    std::memcpy(field, utf8.data(), std::min(strnlen(utf8.data(), utf8.size()), size - 1));
}

} // namespace

// The builder owns this block until its destructor; textures get their own copies, so they may
// outlive the builder.
TextureBuilder::TextureBuilder() : header(new std::uint8_t[util::TEXTURE_HEADER_SIZE]) {
    writeDefaults(header);
}

TextureBuilder::~TextureBuilder() {
    delete[] header;
}

std::shared_ptr<Texture> TextureBuilder::create(std::shared_ptr<URI> uri, std::uint32_t width, std::uint32_t height,
                                                Texture::PixelFormat format, std::uint8_t* data, bool reset) {
    // Sizes in 64 bits: a bad format, 4 GiB of pixels or more, or no pixels where some are due are
    // refused before anything changes.
    const std::uint64_t byteCount = util::texturePixelByteCount(width, height, static_cast<std::uint32_t>(format));
    if (byteCount != 0 && data == nullptr)
        throw std::invalid_argument("texture pixel data is null");

    // The texture gets a copy of the metadata with its size and format; the builder keeps its own.
    auto block = std::make_unique<std::uint8_t[]>(util::TEXTURE_HEADER_SIZE);
    util::TextureHeader fields;
    std::memcpy(&fields, header, util::TEXTURE_HEADER_SIZE);
    fields.width = width;
    fields.height = height;
    fields.format = static_cast<std::uint32_t>(format);
    std::memcpy(block.get(), &fields, util::TEXTURE_HEADER_SIZE);

    // Tells who must free the header copy if createTextureImpl throws. While it is false, block
    // still owns the copy and frees it; once it is true, the texture has taken it, and freeing it
    // here as well would be a double delete.
    bool adopted = false;
    std::shared_ptr<Texture> texture;
    try {
        texture = createTextureImpl(uri, block.get(), data, &adopted);
    } catch (...) {
        if (adopted)
            block.release(); // the texture freed it
        throw;
    }
    block.release();
    // Reached only after success, so a failed call leaves the collected metadata in place for
    // another try.
    if (reset)
        writeDefaults(header);
    return texture;
}

std::shared_ptr<Texture> TextureBuilder::createTexture(std::shared_ptr<URI> uri, std::uint32_t width,
                                                       std::uint32_t height, const Texture::PixelFormat& format,
                                                       std::uint8_t* data) {
    return create(std::move(uri), width, height, format, data, false);
}

std::shared_ptr<Texture> TextureBuilder::createTextureAndReset(std::shared_ptr<URI> uri, std::uint32_t width,
                                                               std::uint32_t height, const Texture::PixelFormat& format,
                                                               std::uint8_t* data) {
    return create(std::move(uri), width, height, format, data, true);
}

void TextureBuilder::setString(const std::wstring& key, const std::wstring& value) {
    util::TextureHeader fields;
    std::memcpy(&fields, header, util::TEXTURE_HEADER_SIZE);
    if (key == Texture::METADATA_KEY_UNIT)
        writeText(fields.unit, sizeof fields.unit, value);
    else if (key == Texture::METADATA_KEY_PROJECTIONREF)
        writeText(fields.projectionRef, sizeof fields.projectionRef, value);
    else
        notSupported();
    std::memcpy(header, &fields, util::TEXTURE_HEADER_SIZE);
}

void TextureBuilder::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    util::TextureHeader fields;
    std::memcpy(&fields, header, util::TEXTURE_HEADER_SIZE);
    double* target = nullptr;
    std::size_t capacity = 0;
    if (key == Texture::METADATA_KEY_OFFSET)
        target = fields.offset, capacity = 3;
    else if (key == Texture::METADATA_KEY_SCALE)
        target = fields.scale, capacity = 3;
    else if (key == Texture::METADATA_KEY_NODATAVALUE)
        target = fields.noDataValue, capacity = 3;
    else if (key == Texture::METADATA_KEY_GEOTRANSFORM)
        target = fields.geoTransform, capacity = 6;
    else
        notSupported();
    // A short list replaces only the leading entries and a long one is cut. Two values for the
    // offset leave its third as it was, and eight values for the geotransform use the first six.
    std::copy_n(values.begin(), std::min(values.size(), capacity), target);
    std::memcpy(header, &fields, util::TEXTURE_HEADER_SIZE);
}

// This setter and the ones below refuse whatever key they get, because the fields that can be set
// are texts and lists of doubles. Width, height and format are no settable keys either; they come
// in through create.
void TextureBuilder::setBool(const std::wstring&, std::uint8_t) {
    notSupported();
}
void TextureBuilder::setInt(const std::wstring&, std::int32_t) {
    notSupported();
}
void TextureBuilder::setFloat(const std::wstring&, double) {
    notSupported();
}
void TextureBuilder::setBoolArray(const std::wstring&, const std::vector<std::uint8_t>&) {
    notSupported();
}
void TextureBuilder::setIntArray(const std::wstring&, const std::vector<std::int32_t>&) {
    notSupported();
}
void TextureBuilder::setStringArray(const std::wstring&, const std::vector<std::wstring>&) {
    notSupported();
}
void TextureBuilder::setBlindData(const std::wstring&, void*) {
    notSupported();
}

} // namespace moxx
