/*
 * Turns a texture into the bytes of either format in the same steps: refuse unsupported pixel
 * formats, work out which pixels are valid, reverse the rows if asked, get the size from the
 * codec, then encode into a buffer made from it. The first format takes one record per pixel, a
 * count and a float value; the second takes the pixels in their own type beside a byte mask. Both
 * get their validity from validityOf, so a pixel counts as missing by the same rule in either
 * output.
 */
#include "vask/VaskConverters.h"

#include "mox/Status.h"
#include "moxx/StatusException.h"
#include "vask/CntZImage.h"
#include "vask/v2/Vask2.h"
#include "vask/v2/Vask2Blob.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vask {

namespace {

// Has to run first in each convert: valueAt and dataTypeOf treat whatever is not one of the two
// grey formats as float.
void requireSingleBand(const moxx::Texture& texture) {
    switch (texture.getFormat()) {
    case moxx::Texture::GREY8:
    case moxx::Texture::GREY16:
    case moxx::Texture::FLOAT32: return;
    case moxx::Texture::RGB8:
    case moxx::Texture::RGBA8: throw std::invalid_argument("Multi band textures are not (yet) supported.");
    default: throw std::invalid_argument("No way to convert texture to vask format");
    }
}

// Only the first entry of the array is used; a missing key or an empty array gives the marker for
// no value.
double noDataOf(const moxx::Texture& texture) {
    if (texture.hasKey(moxx::Texture::METADATA_KEY_NODATAVALUE)) {
        const auto& values = texture.getFloatArray(moxx::Texture::METADATA_KEY_NODATAVALUE);
        if (!values.empty())
            return values[0];
    }
    return moxx::Texture::METADATA_NODATAVALUE_NONE;
}

// The bounds lie one beyond the int32 range and are exclusive because the cast cuts toward zero:
// -2147483648.5 still becomes -2147483648. Beyond them the cast would be undefined. The negated
// test also turns away NaN, which fails every comparison.
bool integerNoData(double noData, std::int32_t& out) {
    if (noData == moxx::Texture::METADATA_NODATAVALUE_NONE || !(noData > -2147483649.0 && noData < 2147483648.0))
        return false;
    out = static_cast<std::int32_t>(noData);
    return true;
}

// Copies the bytes instead of casting the pointer, so the buffer need not be aligned for T; k
// counts pixels, not bytes.
template <class T> T pixelAt(const moxx::Texture& texture, std::size_t k) {
    T value;
    std::memcpy(&value, texture.getBuffer() + k * sizeof(T), sizeof(T));
    return value;
}

// Grey values survive the conversion unchanged, as a float holds whole numbers up to 2^24 exactly.
float valueAt(const moxx::Texture& texture, std::size_t k) {
    switch (texture.getFormat()) {
    case moxx::Texture::GREY8: return texture.getBuffer()[k];
    case moxx::Texture::GREY16: return pixelAt<std::uint16_t>(texture, k);
    default: return pixelAt<float>(texture, k);
    }
}

// Always throws, so the code after a call to it runs only when the codec step succeeded.
void refused(const std::string& what, long status) {
    throw moxx::StatusException(mox::STATUS_ENCODE_FAILED, what + " (codec status " + std::to_string(status) + ")");
}

} // namespace

Converter::~Converter() = default;

std::vector<std::uint8_t> validityOf(const moxx::Texture& texture) {
    // Widened before multiplying, so the product does not wrap at 32 bits.
    const std::size_t count = static_cast<std::size_t>(texture.getWidth()) * texture.getHeight();
    std::vector<std::uint8_t> valid(count, 1);
    const double noData = noDataOf(texture);
    const auto format = texture.getFormat();
    if (format == moxx::Texture::FLOAT32) {
        const bool hasNoData = noData != moxx::Texture::METADATA_NODATAVALUE_NONE;
        // Narrowed to the pixels' type before comparing: 0.1 as a double would never equal a pixel
        // holding 0.1f.
        const auto noDataFloat = static_cast<float>(noData);
        for (std::size_t k = 0; k < count; ++k) {
            const float v = pixelAt<float>(texture, k);
            // NaN equals nothing, not even a NaN no-data value, so it needs its own test.
            valid[k] = !(std::isnan(v) || (hasNoData && v == noDataFloat));
        }
        return valid;
    }
    std::int32_t truncated = 0;
    if (!integerNoData(noData, truncated))
        return valid;
    // Brings the no-data value into the pixel range: -1 becomes 255 for GREY8, -9999 becomes 55537
    // for GREY16.
    const auto mask = static_cast<std::uint32_t>(format == moxx::Texture::GREY8 ? 0xFF : 0xFFFF);
    const std::uint32_t invalid = static_cast<std::uint32_t>(truncated) & mask;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t v =
            format == moxx::Texture::GREY8 ? texture.getBuffer()[k] : pixelAt<std::uint16_t>(texture, k);
        valid[k] = v != invalid;
    }
    return valid;
}

namespace V1 {

ByteBuffer Vask1Converter::convert(const moxx::Texture& texture, const Settings& settings) const {
    requireSingleBand(texture);
    const std::uint32_t width = texture.getWidth(), height = texture.getHeight();
    CntZImage image;
    // Filling an image without pixels would write through a null block.
    if (width > INT_MAX || height > INT_MAX || !image.resize(static_cast<int>(width), static_cast<int>(height)))
        throw moxx::StatusException(mox::STATUS_OUT_OF_MEM, "texture cannot be held as a vask image");
    const std::vector<std::uint8_t> valid = validityOf(texture);
    CntZ* pixels = image.getData();
    for (std::uint32_t row = 0; row < height; ++row) {
        // Only the target row is mirrored, so of three rows row 0 lands in row 2; validity and
        // value are both read at the source index k.
        const std::size_t target = settings.flipRows ? height - 1 - row : row;
        for (std::uint32_t col = 0; col < width; ++col) {
            const std::size_t k = static_cast<std::size_t>(row) * width + col;
            pixels[target * width + col] = valid[k] ? CntZ{1, valueAt(texture, k)} : CntZ{0, 0};
        }
    }
    // The size holds for this maxError, so write has to get the same one. Failure shows only as 0
    // here and as false there, hence the fixed status 0 in both messages.
    const unsigned int size = image.computeNumBytesNeededToWrite(settings.maxError, false);
    if (size == 0)
        refused("vask v1 size computation failed", 0);
    ByteBuffer buffer(static_cast<std::size_t>(size) + CntZImage::numExtraBytesToAllocate(), 0);
    unsigned char* cursor = buffer.data();
    if (!image.write(&cursor, settings.maxError, true, false))
        refused("vask v1 write failed", 0);
    return buffer;
}

} // namespace V1

namespace V2 {

namespace {

std::uint32_t dataTypeOf(moxx::Texture::PixelFormat format) {
    return format == moxx::Texture::GREY8    ? VaskNS::DT_BYTE
           : format == moxx::Texture::GREY16 ? VaskNS::DT_USHORT
                                             : VaskNS::DT_FLOAT;
}

} // namespace

ByteBuffer Vask2Converter::convert(const moxx::Texture& texture, const Settings& settings) const {
    requireSingleBand(texture);
    const std::uint32_t width = texture.getWidth(), height = texture.getHeight();
    // The codec takes signed 32-bit dimensions; larger ones would not survive the casts further
    // down.
    if (width > INT_MAX || height > INT_MAX)
        refused("vask v2 texture too large", 2);
    const std::uint8_t* data = texture.getBuffer();
    // Declared outside the branch because data may point into it until the encoding is done.
    std::vector<std::uint8_t> flipped;
    std::vector<std::uint8_t> valid = validityOf(texture);
    if (settings.flipRows) {
        const std::size_t rowBytes =
            static_cast<std::size_t>(width) * moxx::Texture::getBytesPerPixel(texture.getFormat());
        flipped.resize(rowBytes * height);
        std::vector<std::uint8_t> flippedValid(valid.size());
        for (std::uint32_t row = 0; row < height; ++row) {
            const std::size_t target = height - 1 - row;
            std::memcpy(flipped.data() + target * rowBytes, data + row * rowBytes, rowBytes);
            // The mask has to turn together with the pixels, or validity would apply to the wrong
            // rows.
            std::memcpy(flippedValid.data() + target * width, valid.data() + static_cast<std::size_t>(row) * width,
                        width);
        }
        data = flipped.data();
        valid = std::move(flippedValid);
    }
    const std::uint32_t type = dataTypeOf(texture.getFormat());
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    std::uint32_t size = 0;
    // Sizing and encoding must get the same arguments, since the buffer is allocated from this
    // size alone.
    std::int32_t status = computeVask2BlobSize(data, type, w, h, 1, valid.data(), settings.maxError, &size);
    if (status != 0)
        refused("vask v2 size computation failed", status);
    ByteBuffer buffer(size, 0);
    std::int32_t written = 0;
    status = encodeVask2Blob(data, type, w, h, 1, valid.data(), settings.maxError, buffer.data(), size, &written);
    if (status != 0)
        refused("vask v2 encoding failed", status);
    return buffer;
}

} // namespace V2

} // namespace vask
