/*
 * Diverts the log messages of one thread into a list instead of the sinks. The constructor points
 * a thread-local at the object's list, the logging call appends to it while it is set, and the
 * destructor clears it.
 */
#include "moxx/LogCapture.h"

#include "core/moxx/log/LogImpl.h"

#include <stdexcept>
#include <utility>

namespace moxx {

namespace {

thread_local std::vector<LogCapture::Message>* captured = nullptr;

} // namespace

LogCapture::LogCapture() {
    // Throwing before the pointer is changed leaves the running capture intact, as the destructor
    // of this failed object does not run.
    if (captured != nullptr)
        throw std::logic_error("a log capture is already running on this thread");
    captured = &messages;
}

// Must run on the thread that made the capture, since the pointer cleared here is that of the
// current thread.
LogCapture::~LogCapture() {
    captured = nullptr;
}

// Empties the list but does not end the capture; later messages start a new list.
std::vector<LogCapture::Message> LogCapture::take() {
    return std::exchange(messages, {});
}

// Goes through the normal logging call, so a capture running on this thread collects the replayed
// messages again.
void LogCapture::replay(const std::vector<Message>& messages) {
    for (const Message& message : messages)
        LogImpl::log(message.text, message.level);
}

} // namespace moxx

// True means the message has been taken and the caller must not log it too. No level filter has
// been applied at this point.
bool LogImpl::captureOnThisThread(const std::wstring& message, mox::LogLevel level) {
    if (moxx::captured == nullptr)
        return false;
    moxx::captured->push_back({message, level});
    return true;
}
