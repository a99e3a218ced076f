/*
 * Remembers the latest error line the library logs and hands it out as a plain cause.
 * handleLogEvent stores the line as it came, and the frame is removed only when lastCause reads
 * it. A mutex guards the stored line, since logging and reading may happen on different threads.
 */
#include "ErrorLog.h"

#include "Text.h"

namespace host {

namespace {

const mox::LogLevel ERROR_LEVELS[] = {mox::LOG_ERROR, mox::LOG_FATAL};

// "X failed, exception caught: 'cause'" gives "cause".
std::wstring withoutFrame(const std::wstring& line) {
    const std::wstring marker = L"exception caught: '";
    const std::size_t at = line.find(marker);
    // The size test demands one character beyond the marker, so that the marker's own quote is not
    // taken for the closing one; without it the length below would wrap around.
    if (at == std::wstring::npos || line.size() < at + marker.size() + 1 || line.back() != L'\'')
        return line;
    return line.substr(at + marker.size(), line.size() - at - marker.size() - 1);
}

} // namespace

ErrorLog::ErrorLog() = default;
ErrorLog::~ErrorLog() = default;

void ErrorLog::clear() {
    std::lock_guard<std::mutex> held(mutex);
    last.clear();
}

std::string ErrorLog::lastCause() const {
    std::lock_guard<std::mutex> held(mutex);
    return narrow(withoutFrame(last));
}

std::string ErrorLog::causeBeyond(mox::Status status) const {
    // lastCause takes the lock itself; holding it here too would deadlock, as std::mutex is not
    // recursive.
    const std::string cause = lastCause();
    if (cause.empty() || cause.rfind(mox::getStatusDescription(status), 0) == 0)
        return {};
    return "The reader's cause: " + cause;
}

void ErrorLog::handleLogEvent(const wchar_t* message, mox::LogLevel) {
    std::lock_guard<std::mutex> held(mutex);
    // "Status code = ..." lines repeat the status; the line before them carries the cause.
    if (message != nullptr && std::wstring(message).rfind(L"Status code = ", 0) != 0)
        last = message;
}

const mox::LogLevel* ErrorLog::getLevels(std::size_t* count) {
    *count = 2;
    return ERROR_LEVELS;
}

void ErrorLog::getFormat(bool* dateTime, bool* level) {
    *dateTime = false;
    *level = false;
}

ErrorLog& errorLog() {
    static ErrorLog log;
    return log;
}

} // namespace host
