#pragma once

#include "mox/API.h"
#include "mox/Callbacks.h"

#include <cstdint>

namespace mox {

// Implemented by outputs whose writeString of a handle writes exactly what write of the text's
// bytes in the handle's encoding writes (see SimpleOutputCallbacks::StringEncoding). An encoder
// may then make those bytes itself, on any thread, and hand them over with write: the output sees
// the same bytes, without the text being widened and encoded on the request's thread.
//
// The file and memory outputs (OutputCallbacks.h) implement it. A host's callbacks that hand
// write and writeString of a handle on to one of them unchanged keep the promise and may answer
// for the handle with that output's answer.
class MOX_CORE_API StringBytesOutput {
public:
    virtual ~StringBytesOutput();
    // Whether the handle's strings are written as such bytes; encoding receives its encoding.
    virtual bool stringBytesEncoding(std::uint64_t handle, SimpleOutputCallbacks::StringEncoding& encoding) const = 0;

protected:
    StringBytesOutput() = default;
    StringBytesOutput(const StringBytesOutput&) = default;
    StringBytesOutput& operator=(const StringBytesOutput&) = default;
};

} // namespace mox
