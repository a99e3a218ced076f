/*
 * Opens one texture file through the caller's output callbacks and keeps its handle for as long as
 * the object lives. The constructor casts the callbacks, reads the overwrite rule from the options
 * and opens the entity. The open flag then governs both getHandle and close, so it is set only
 * after a successful open.
 */
#include "common/TextureFileWriter.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"

#include <stdexcept>

namespace o = common::options;

TextureFileWriter::TextureFileWriter(mox::Callbacks* anyCallbacks, const std::wstring& encoderId,
                                     const std::wstring& name, const mox::AttributeMap* options)
    : callbacks(dynamic_cast<mox::SimpleOutputCallbacks*>(anyCallbacks)) {
    // The dynamic_cast gives null both for a null pointer and for callbacks of another kind, so
    // both end here.
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    const bool skipExisting =
        common::readEnumOption(options, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE) == o::SKIP;
    const auto mode =
        skipExisting ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS;

    mox::Status status = mox::STATUS_OK;
    const std::uint64_t opened = callbacks->open(encoderId.c_str(), mox::CT_TEXTURE, name.c_str(),
                                                 mox::SimpleOutputCallbacks::SE_NATIVE, mode, &status);
    if (skipExisting && status == mox::STATUS_FILE_ALREADY_EXISTS) {
        moxx::LogWarning("Texture %1% already exists and open mode is set to IF_NOT_EXISTING, refusing to overwrite.") %
            name;
        // A normal return with open still false: callers must ask isOpen first, because getHandle
        // throws in this state and close does nothing.
        return;
    }
    if (status != mox::STATUS_OK) {
        std::wstring text;
        common::getStatusText(text, status);
        moxx::LogError("Could not open texture file for writing at %1%; got error status: %2%") % name % text;
        throw moxx::StatusException(status);
    }
    handle = opened;
    open = true;
}

TextureFileWriter::~TextureFileWriter() {
    close();
}

std::uint64_t TextureFileWriter::getHandle() const {
    if (!open)
        throw std::runtime_error("Cannot get handle of invalid entity.");
    return handle;
}

void TextureFileWriter::close() {
    if (!open)
        return;
    // Cleared before the callback runs, so an explicit close followed by the destructor closes the
    // handle once, even when the callback reports a failure.
    open = false;
    const mox::Status status = callbacks->close(handle, nullptr, 0);
    if (status != mox::STATUS_OK) {
        std::wstring text;
        common::getStatusText(text, status);
        moxx::LogError("Could not close entity with handle %1%; got error status: %2%") % handle % text;
    }
}
