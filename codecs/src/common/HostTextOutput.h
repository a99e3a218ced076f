#pragma once

#include "common/OutputCallbackStream.h"
#include "mox/Callbacks.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace common {

// Text into an open entity of the host's output. An output that writes a string as the bytes of
// its encoding (mox::StringBytesOutput, native or UTF-8) is handed the text as those bytes, which
// the writer makes itself, on any thread: the same bytes, without every character being widened
// and then encoded again on the request's thread. Any other output gets wide text through
// writeString, in the chunks of OutputCallbackStream. After a failed write nothing more is written.
class HostTextOutput {
public:
    using Encoding = mox::SimpleOutputCallbacks::StringEncoding;

    HostTextOutput(mox::SimpleOutputCallbacks* callbacks, std::uint64_t handle);

    // The encoding the text's bytes must be in (native or UTF-8); empty when the output takes wide
    // text.
    const std::optional<Encoding>& byteEncoding() const { return encoding; }
    // Text as the bytes of byteEncoding() (line feeds as CR LF); only when there is one.
    void writeBytes(const char* bytes, std::size_t count);
    // The wide stream; only when there is no byte encoding.
    OutputCallbackStream& wide() { return *stream; }

    // The output and the entity written to.
    mox::SimpleOutputCallbacks* output() const { return callbacks; }
    std::uint64_t outputHandle() const { return handle; }

    void flush();
    // Whether everything written so far reached the output.
    bool delivered() const;

private:
    mox::SimpleOutputCallbacks* callbacks;
    std::uint64_t handle;
    std::optional<Encoding> encoding;
    std::optional<OutputCallbackStream> stream;
    bool failed = false;
};

} // namespace common
