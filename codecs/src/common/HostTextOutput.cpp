/*
 * Sends text to one output entity by a route fixed at construction: ready-made bytes or a wide
 * stream. Exactly one of encoding and stream is set.
 */
#include "common/HostTextOutput.h"

#include "mox/StringBytesOutput.h"

namespace common {

HostTextOutput::HostTextOutput(mox::SimpleOutputCallbacks* callbacks, std::uint64_t handle)
    : callbacks(callbacks), handle(handle) {
    // UTF-16 text stays wide: its bytes would be made per character again, for no gain.
    const auto* bytes = dynamic_cast<const mox::StringBytesOutput*>(callbacks);
    Encoding taken = mox::SimpleOutputCallbacks::SE_UTF8;
    if (bytes != nullptr && bytes->stringBytesEncoding(handle, taken) &&
        (taken == mox::SimpleOutputCallbacks::SE_UTF8 || taken == mox::SimpleOutputCallbacks::SE_NATIVE))
        encoding = taken;
    else
        stream.emplace(callbacks, handle);
}

void HostTextOutput::writeBytes(const char* bytes, std::size_t count) {
    // The first failure sticks, so later text is dropped and delivered() stays false.
    if (failed || count == 0)
        return;
    if (callbacks->write(handle, reinterpret_cast<const std::uint8_t*>(bytes), count) != mox::STATUS_OK)
        failed = true;
}

// Bytes are passed on at once, so only the wide stream has anything to flush.
void HostTextOutput::flush() {
    if (stream)
        stream->flush();
}

bool HostTextOutput::delivered() const {
    return stream ? stream->delivered() : !failed;
}

} // namespace common
