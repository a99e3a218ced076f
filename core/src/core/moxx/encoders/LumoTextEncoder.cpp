/*
 * Opens an output block in init and closes that same block in finish, so the two calls belong
 * together as a pair.
 */
#include "core/moxx/encoders/LumoTextEncoder.h"

// The block is kept by reference and must outlive the encoder.
LumoTextEncoder::LumoTextEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks,
                                 mox::ContentType contentType, const LumoOutputBlock& block)
    : CoreEncoderBase(id, options, callbacks), contentType(contentType), block(block) {}

LumoTextEncoder::~LumoTextEncoder() = default;

mox::ContentType LumoTextEncoder::getContentType() const {
    return contentType;
}

void LumoTextEncoder::init(moxx::GenerateContext&) {
    openLumoOutputBlock(block, getCallbacks(), getOptions());
}

void LumoTextEncoder::finish(moxx::GenerateContext&) {
    closeLumoOutputBlock(block, getCallbacks());
}
