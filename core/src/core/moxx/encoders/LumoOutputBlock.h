#pragma once

#include "mox/Callbacks.h"

#include <string>

namespace mox {
class AttributeMap;
}

// The output block into which the default handler of file and memory output writes the calls of
// one core encoder, opened under the option "name" in init and closed in finish.
struct LumoOutputBlock {
    // "LumoPrintEncoder" and the others, as the messages name the encoder.
    const char* encoderName;
    mox::Status (mox::SimpleOutputCallbacks::*open)(const wchar_t* name);
    mox::Status (mox::SimpleOutputCallbacks::*close)();
};

extern const LumoOutputBlock LUMO_ERROR_BLOCK;
extern const LumoOutputBlock LUMO_PRINT_BLOCK;
extern const LumoOutputBlock LUMO_REPORT_BLOCK;
extern const LumoOutputBlock ATTRIBUTE_EVAL_BLOCK;

// Opens the block when the callbacks take output blocks; otherwise does nothing. A missing
// "name" or a failing open is logged and thrown as moxx::StatusException with its status.
void openLumoOutputBlock(const LumoOutputBlock& block, mox::Callbacks* callbacks, const mox::AttributeMap* options);
// Closes the block when the callbacks take output blocks; the status is ignored.
void closeLumoOutputBlock(const LumoOutputBlock& block, mox::Callbacks* callbacks);

// A callback status other than 0 becomes a moxx::StatusException.
void checkCallbackStatus(mox::Status status);
