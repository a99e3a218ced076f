/*
 * Scales textures by running the RAW encoder with fixed dimensions and wrapping the bytes it
 * writes as a new in-memory texture. Options are built first and validated against the encoder's
 * own info, then the encoder runs into a callbacks object that collects the output.
 * resizeTextureToMemory collects in memory callbacks and copies the block, while resizeTexture
 * converts to 8 bits first and takes the buffer over without a copy. Both check the byte count
 * before creating the texture, because its size is derived from the dimensions and not from the
 * data.
 */
#include "common/TextureResize.h"

#include "common/SingleWriteOutputCallbacks.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/OutputCallbacks.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/StatusException.h"
#include "util/RuntimeErrorST.h"

#include <boost/format.hpp>

#include <cstring>

namespace common {

const std::wstring RAW_ENCODER_ID = L"com.vorn.mox.codecs.RAWEncoder";

namespace {

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;

const mox::AttributeMap* validatedRawOptions(mox::AttributeMapBuilder& builder) {
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> info(
        moxx::ExtensionManager::instance()->createEncoderInfo(RAW_ENCODER_ID));
    // The requested map is destroyed on return; the validated one is held by a plain pointer and
    // passes to the caller.
    const MapPtr requested(builder.createAttributeMapAndReset());
    const mox::AttributeMap* validated = nullptr;
    info->createValidatedOptionsAndStates(requested.get(), &validated);
    return validated;
}

void runRawEncoder(const mox::AttributeMap* options, mox::Callbacks& callbacks, const TexturePtr& texture) {
    const auto encoder = moxx::ExtensionManager::instance()->createEncoder(RAW_ENCODER_ID, options, &callbacks);
    encoder->encode({std::static_pointer_cast<moxx::Content>(texture)});
}

} // namespace

void checkRawOutput(std::uint64_t size, std::uint32_t width, std::uint32_t height,
                    moxx::Texture::PixelFormat format) {
    // Counts channels, not bytes per pixel of a wider source: a 4 x 2 RGB8 image must be exactly
    // 24 bytes.
    const std::uint64_t expected = std::uint64_t{width} * height * moxx::Texture::getChannelCount(format);
    if (size != expected)
        throw util::RuntimeErrorST(
            (boost::format("raw texture encoder wrote %1% bytes, expected %2%") % size % expected).str());
}

const mox::AttributeMap* createFixedDimensionsOptions(std::uint32_t width, std::uint32_t height) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    const std::int32_t dimensions[2] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    builder->setIntArray(L"textureFixedDimensions", dimensions, 2);
    return validatedRawOptions(*builder);
}

TexturePtr resizeTextureToMemory(const TexturePtr& texture, std::uint32_t width, std::uint32_t height) {
    const MapPtr options(createFixedDimensionsOptions(width, height));
    const std::unique_ptr<mox::MemoryOutputCallbacks, void (*)(mox::MemoryOutputCallbacks*)> memory(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_NATIVE, nullptr),
        [](mox::MemoryOutputCallbacks* m) { m->destroy(); });
    try {
        runRawEncoder(options.get(), *memory, texture);
    } catch (const moxx::StatusException& e) {
        // Passes on the status alone; the text of the encoder's exception is dropped.
        throw moxx::StatusException(e.getStatus(), "");
    }
    std::size_t size = 0;
    // Output in no block or in several is treated as size 0, so the check below rejects it unless
    // the expected size is 0 too.
    const std::uint8_t* block = memory->getNumBlocks() == 1 ? memory->getBlock(0, &size) : nullptr;
    const auto format = eightBitFormat(texture->getFormat());
    checkRawOutput(block != nullptr ? size : 0, width, height, format);
    // The block belongs to the memory callbacks, which are destroyed on return, so the texture
    // needs its own new[] copy.
    std::uint8_t* bytes = allocatePixels(size);
    if (size > 0)
        std::memcpy(bytes, block, size);
    try {
        return createRawTexture(bytes, width, height, format, L"");
    } catch (...) {
        delete[] bytes;
        throw;
    }
}

void encodeRawFixedSize(mox::Callbacks& callbacks, const TexturePtr& texture, const TextureTarget& target) {
    const TexturePtr eightBit = convertTextureTo8Bit(texture);
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    // Base64 text would be longer than the one byte per channel that resizeTexture checks for: 12
    // bytes would become 16 characters.
    builder->setBool(L"textureBase64", false);
    builder->setBool(L"textureFlipH", false);
    const std::int32_t dimensions[2] = {static_cast<std::int32_t>(target.width),
                                        static_cast<std::int32_t>(target.height)};
    builder->setIntArray(L"textureFixedDimensions", dimensions, 2);
    const MapPtr options(validatedRawOptions(*builder));
    runRawEncoder(options.get(), callbacks, eightBit);
}

TexturePtr resizeTexture(const TextureTarget& target, const TexturePtr& texture) {
    if (!texture)
        return texture;
    // Only the size is compared. A GREY16 or FLOAT32 texture that already fits comes back in its
    // own format, and the target's format and name are not applied here.
    if (texture->getWidth() == target.width && texture->getHeight() == target.height)
        return texture;
    SingleWriteOutputCallbacks kept;
    encodeRawFixedSize(kept, texture, target);
    // Worked out from the source format, yet it also describes the converted texture, since
    // convertTextureTo8Bit uses the same mapping.
    const auto format = eightBitFormat(texture->getFormat());
    checkRawOutput(kept.data() != nullptr ? kept.size() : 0, target.width, target.height, format);
    // Released only after the length check, so a failed check leaves the buffer with kept. From
    // here it is freed by the catch block or owned by the new texture.
    std::uint8_t* bytes = kept.release();
    try {
        return createRawTexture(bytes, target.width, target.height, format, L"");
    } catch (...) {
        delete[] bytes;
        throw;
    }
}

} // namespace common
