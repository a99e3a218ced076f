/*
 * Encodes textures by handing them to the JPEG encoder and, for RGBA8 textures, adding the alpha
 * channel that JPEG cannot hold. In that case the JPEG encoder writes into memory first, the alpha
 * bytes are compressed with zlib, and both are then written to one output followed by the length
 * trailer. Textures of other formats go straight to the JPEG encoder with the caller's options and
 * callbacks.
 */
#include "textures/JPGAEncoder.h"

#include "common/TextureFileWriter.h"
#include "mox/AttributeMap.h"
#include "mox/OutputCallbacks.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/StatusException.h"

#include <zlib.h>

namespace opts = TextureEncoderOptions;

namespace {

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

// Destroys the callbacks on every way out of the scope, exceptions included. Blocks obtained from
// them must not be used after that.
struct MemoryOutput {
    mox::MemoryOutputCallbacks* callbacks =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    ~MemoryOutput() {
        if (callbacks != nullptr)
            callbacks->destroy();
    }
};

// The alpha bytes of the pixels, rows reversed when asked to flip.
std::vector<std::uint8_t> alphaPlane(const moxx::Texture& texture, bool flip) {
    // Pixels are 4 bytes wide with alpha last, hence the factor 4 and the offset 3. When flipping
    // a texture of height 3, output row 0 is read from source row 2.
    const std::size_t width = texture.getWidth();
    const std::size_t height = texture.getHeight();
    std::vector<std::uint8_t> plane(width * height, 0);
    const std::uint8_t* pixels = texture.getBuffer();
    for (std::size_t r = 0; r < height; ++r) {
        const std::size_t sourceRow = flip ? height - 1 - r : r;
        for (std::size_t k = 0; k < width; ++k)
            plane[r * width + k] = pixels[(sourceRow * width + k) * 4 + 3];
    }
    return plane;
}

// Closes the writer before throwing, so a failed write does not leave the entity open.
void writeOrThrow(TextureFileWriter& writer, const std::uint8_t* bytes, std::size_t size) {
    const mox::Status status = writer.getCallbacks().write(writer.getHandle(), bytes, size);
    if (status != mox::STATUS_OK) {
        writer.close();
        throw moxx::StatusException(status);
    }
}

} // namespace

void JPGAEncoder::encodeWithJPGEncoder(const std::shared_ptr<moxx::Texture>& texture, const mox::AttributeMap* options,
                                       mox::Callbacks* callbacks) {
    const std::shared_ptr<moxx::Encoder> jpg =
        moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.codecs.JPGEncoder", options, callbacks);
    jpg->encode({texture});
}

// Contents are checked one at a time, so an invalid entry throws after the ones before it have
// been encoded.
void JPGAEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) {
    for (const auto& content : contents) {
        const auto texture = std::dynamic_pointer_cast<moxx::Texture>(content);
        if (!texture || !texture->isValid())
            throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
        if (texture->getFormat() == moxx::Texture::RGBA8)
            encodeWithAlpha(texture);
        else
            encodeWithJPGEncoder(texture, getOptions(), getCallbacks());
    }
}

void JPGAEncoder::encodeWithAlpha(const std::shared_ptr<moxx::Texture>& texture) {
    if (dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks()) == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    // Both parts exist before the entity opens, so a failure leaves nothing half-written. The
    // JPEG part must be bytes: a data-URI text in front of a binary plane would be garbage.
    BuilderPtr jpgOptions(mox::AttributeMapBuilder::createFromAttributeMap(getOptions()));
    // Only this option differs from the caller's; the flip setting reaches the JPEG encoder
    // unchanged and is also the one applied to the alpha plane.
    jpgOptions->setBool(opts::keyTextureBase64().c_str(), false);
    const MapPtr jpgMap(jpgOptions->createAttributeMap());
    const MemoryOutput memory;
    encodeWithJPGEncoder(texture, jpgMap.get(), memory.callbacks);
    std::size_t jpegSize = 0;
    const std::uint8_t* jpeg =
        memory.callbacks->getNumBlocks() > 0 ? memory.callbacks->getBlock(0, &jpegSize) : nullptr;
    // The upper bound is the largest length that the 4-byte trailer can express.
    if (jpeg == nullptr || jpegSize == 0 || jpegSize > 0xffffffffu)
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED, "JPGA encoder: the JPEG encoder wrote no image");

    const std::vector<std::uint8_t> plane = alphaPlane(*texture, opts::readFlipH(getOptions()));
    // compressBound gives the worst-case size for the buffer. compress2 then replaces
    // compressedSize with the real length, which is why the write below uses it rather than
    // compressed.size().
    uLongf compressedSize = compressBound(static_cast<uLong>(plane.size()));
    std::vector<std::uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, plane.data(), static_cast<uLong>(plane.size()), 9) != Z_OK)
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED, "JPGA encoder: the alpha plane could not be compressed");
    const auto n = static_cast<std::uint32_t>(jpegSize);
    // Lowest byte first whatever the platform's byte order: a length of 70000 (hex 11170) is
    // stored as 70 11 01 00.
    const std::uint8_t trailer[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                     static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};

    std::wstring name;
    opts::readJPGTextureName(getOptions(), name);
    // If the writer does not open, the method returns without an exception and writes nothing.
    TextureFileWriter writer(getCallbacks(), getID(), name, getOptions());
    if (!writer.isOpen())
        return;
    // The jpeg pointer refers to a block held by memory, which has to stay alive up to this write.
    writeOrThrow(writer, jpeg, jpegSize);
    writeOrThrow(writer, compressed.data(), compressedSize);
    writeOrThrow(writer, trailer, sizeof trailer);
    writer.close();
}

JPGAEncoderOptionsValidator::JPGAEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(L".jpga"), TextureEncoderOptions::Kind::JPG) {}
