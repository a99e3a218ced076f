/*
 * Encodes textures through the registered JPGA encoder and keeps the results in an LRU cache keyed
 * by URI text. The constructor settles the encoder options once, and get reuses them for each
 * miss. A missing encoder is reported as STATUS_ENCODER_NOT_FOUND both at construction and at
 * encoding.
 */
#include "shapebuffer/JPEGEncoderCache.h"

#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/OutputCallbacks.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include <algorithm>

const std::wstring JPEGEncoderCache::JPGA_ENCODER_ID = L"com.vorn.mox.codecs.JPGAEncoder";

namespace {

std::string idText() {
    return util::StringUtils::toUTF8(JPEGEncoderCache::JPGA_ENCODER_ID);
}

} // namespace

JPEGEncoderCache::JPEGEncoderCache(const mox::AttributeMap* shapeBufferOptions) {
    moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo> info;
    // A StatusException here is dropped, so that a throwing lookup and a null result end in the
    // same error below.
    try {
        info = moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo>(
            moxx::ExtensionManager::instance()->createEncoderInfo(JPGA_ENCODER_ID));
    } catch (const moxx::StatusException&) {
    }
    if (!info)
        throw moxx::StatusException(mox::STATUS_ENCODER_NOT_FOUND,
                                    "Could not create EncoderInfo for dependent encoder " + idText());
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> requested(
        shapeBufferOptions != nullptr ? mox::AttributeMapBuilder::createFromAttributeMap(shapeBufferOptions)
                                      : mox::AttributeMapBuilder::create());
    // Set after the caller's options are copied in, so these two override whatever the caller
    // asked for.
    requested->setBool(L"textureFlipH", false);
    requested->setBool(L"forceJFIFHeaders", true);
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requestedMap(requested->createAttributeMap());
    const mox::AttributeMap* validated = nullptr;
    info->createValidatedOptionsAndStates(requestedMap.get(), &validated);
    encoderOptions = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(validated);
}

// Two textures with the same URI text share the first one's bytes; their pixels are not compared.
const EncodedTexture& JPEGEncoderCache::get(const std::shared_ptr<moxx::Texture>& texture) {
    const std::wstring key = texture->getURI()->getWideString();
    if (EncodedTexture* hit = find(key))
        return *hit;
    struct DestroyOutput {
        void operator()(mox::MemoryOutputCallbacks* output) const { output->destroy(); }
    };
    const std::unique_ptr<mox::MemoryOutputCallbacks, DestroyOutput> output(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_NATIVE, nullptr, nullptr));
    std::shared_ptr<moxx::Encoder> encoder;
    try {
        encoder =
            moxx::ExtensionManager::instance()->createEncoder(JPGA_ENCODER_ID, encoderOptions.get(), output.get());
    } catch (const moxx::StatusException& e) {
        // Not found falls through to the common error below; other statuses pass on unchanged.
        if (e.getStatus() != mox::STATUS_ENCODER_NOT_FOUND)
            throw;
    }
    if (!encoder)
        throw moxx::StatusException(mox::STATUS_ENCODER_NOT_FOUND, "Could not create dependent Encoder " + idText());
    encoder->encode(std::vector<std::shared_ptr<moxx::Content>>{texture});
    // Reached only when encode did not throw. A failed texture is neither counted nor cached, and
    // the next call tries it again.
    ++encodes;
    EncodedTexture encoded;
    std::size_t size = 0;
    const std::uint8_t* block = output->getNumBlocks() > 0 ? output->getBlock(0, &size) : nullptr;
    if (block != nullptr && size > 0) {
        // The block belongs to the output, which is destroyed on return, so the bytes are copied.
        // Being shared, the copy outlives its eviction for as long as a holder keeps it.
        std::shared_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
        std::copy(block, block + size, bytes.get());
        encoded.bytes = std::move(bytes);
        encoded.size = size;
    }
    // An empty result is cached too, with null bytes and size 0, and buildMaterialBlocks then
    // leaves the texture out.
    return insert(key, encoded);
}
