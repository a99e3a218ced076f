/*
 * Runs one encode call: it checks the callbacks, the error limit and all content items, then
 * converts each texture and passes it through open, write and close. Bad input is thus refused
 * before the first entity opens, while a refused conversion or a failing callback ends the call
 * midway, with earlier textures already handed over. A target that already exists is skipped
 * instead of raised.
 */
#include "vask/VaskEncoder.h"

#include "common/EncoderHelpers.h"
#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "vask/VaskConverters.h"
#include "vask/VaskEncoderOptions.h"

VaskEncoder::~VaskEncoder() = default;

void VaskEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) {
    // The cast gives null both for absent callbacks and for callbacks of another kind, so one test
    // covers the two.
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    // The limit check that follows is written as a negated >=, so NaN is refused as well; 0
    // passes.
    vask::Settings settings = vask::readSettings(getOptions());
    settings.output = callbacks;
    // A negative step would quantise every range to nonsense.
    if (!(settings.maxError >= 0))
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE, "textureMaxError must not be negative");
    // Checked before anything is written: a missing texture has no pixels to read.
    std::vector<std::shared_ptr<moxx::Texture>> textures;
    for (const auto& content : contents) {
        // Null content and content that is not a texture both end up as a null pointer here.
        auto texture = std::dynamic_pointer_cast<moxx::Texture>(content);
        if (!texture || !texture->isValid())
            throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
        textures.push_back(std::move(texture));
    }
    // readSettings sets openMode to 1 when existing files are to be skipped.
    const auto mode = settings.openMode == 1 ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW
                                             : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS;
    for (const auto& texture : textures) {
        std::unique_ptr<vask::Converter> converter;
        if (settings.version == vask::Version::V2)
            converter = std::make_unique<vask::V2::Vask2Converter>();
        else
            converter = std::make_unique<vask::V1::Vask1Converter>();
        // Converted before the entity opens: a refused texture leaves no entity behind.
        const vask::ByteBuffer buffer = converter->convert(*texture, settings);
        mox::Status status = mox::STATUS_OK;
        const std::uint64_t handle = callbacks->open(getID().c_str(), mox::CT_TEXTURE, settings.name.c_str(),
                                                     mox::SimpleOutputCallbacks::SE_NATIVE, mode, &status);
        // Tested ahead of the general failure because it is not an error here: the loop goes on
        // with the next texture.
        if (status == mox::STATUS_FILE_ALREADY_EXISTS) {
            moxx::LogWarning("Must not overwrite, skipping write operation of '%s'.") % settings.name;
            continue;
        }
        if (status != mox::STATUS_OK) {
            std::wstring text;
            common::getStatusText(text, status);
            moxx::LogError("Could not open texture file for writing at %1%; got error status: %2%") % settings.name %
                text;
            throw moxx::StatusException(status);
        }
        // Closes before looking at the write status, so a failed write does not leave the handle
        // open; if both fail, the write status is the one raised.
        const mox::Status written = callbacks->write(handle, buffer.data(), buffer.size());
        const mox::Status closed = callbacks->close(handle, nullptr, 0);
        if (written != mox::STATUS_OK)
            throw moxx::StatusException(written);
        if (closed != mox::STATUS_OK)
            throw moxx::StatusException(closed);
    }
}
