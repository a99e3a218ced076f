/*
 * Opens and closes output blocks through a pair of member pointers per encoder, so that one
 * function serves them all. A dynamic_cast decides whether the callbacks take blocks; for other
 * callbacks, opening and closing do nothing. Failures to read the name or open the block, like
 * failed callback statuses, leave as StatusException.
 */
#include "core/moxx/encoders/LumoOutputBlock.h"

#include "mox/AttributeMap.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"

const LumoOutputBlock LUMO_ERROR_BLOCK = {"LumoErrorEncoder", &mox::SimpleOutputCallbacks::openLumoErrorBlock,
                                          &mox::SimpleOutputCallbacks::closeLumoErrorBlock};
const LumoOutputBlock LUMO_PRINT_BLOCK = {"LumoPrintEncoder", &mox::SimpleOutputCallbacks::openLumoPrintBlock,
                                          &mox::SimpleOutputCallbacks::closeLumoPrintBlock};
const LumoOutputBlock LUMO_REPORT_BLOCK = {"LumoReportEncoder", &mox::SimpleOutputCallbacks::openLumoReportBlock,
                                           &mox::SimpleOutputCallbacks::closeLumoReportBlock};
// Shares the open and close functions of LUMO_REPORT_BLOCK; only the encoder name used in the
// messages differs.
const LumoOutputBlock ATTRIBUTE_EVAL_BLOCK = {"AttributeEvalEncoder", &mox::SimpleOutputCallbacks::openLumoReportBlock,
                                              &mox::SimpleOutputCallbacks::closeLumoReportBlock};

void openLumoOutputBlock(const LumoOutputBlock& block, mox::Callbacks* callbacks, const mox::AttributeMap* options) {
    auto* output = dynamic_cast<mox::SimpleOutputCallbacks*>(callbacks);
    if (output == nullptr)
        return;
    // Starts as not found so that null options are treated like a missing name.
    mox::Status status = mox::STATUS_KEY_NOT_FOUND;
    const wchar_t* name = options != nullptr ? options->getString(L"name", &status) : nullptr;
    if (status != mox::STATUS_OK || name == nullptr) {
        // A null name can come with an OK status. It is turned into a missing key here, or the
        // exception would carry a status that means success.
        if (status == mox::STATUS_OK)
            status = mox::STATUS_KEY_NOT_FOUND;
        moxx::LogError(
            (std::string(block.encoderName) + "::init() : did not find attribute 'name' in options.").c_str());
        throw moxx::StatusException(status);
    }
    status = (output->*block.open)(name);
    if (status != mox::STATUS_OK) {
        moxx::LogError((std::string(block.encoderName) + "::init() : could not open '%ls'").c_str()) % name;
        throw moxx::StatusException(status);
    }
}

void closeLumoOutputBlock(const LumoOutputBlock& block, mox::Callbacks* callbacks) {
    if (auto* output = dynamic_cast<mox::SimpleOutputCallbacks*>(callbacks))
        (output->*block.close)();
}

void checkCallbackStatus(mox::Status status) {
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
}
