/*
 * Keeps log messages in memory so that a test can look at them afterwards. The constructor can add
 * the object to the library's log handlers, and the destructor then takes it off again. In
 * between, handleLogEvent appends to one list under a mutex, and the reading methods return copies
 * made under the same mutex, so a test can walk through them while logging goes on.
 */
#include "testsupport/CapturingLogHandler.h"

#include <stdexcept>

namespace testsupport {

CapturingLogHandler::CapturingLogHandler(std::vector<mox::LogLevel> levels, bool dateTime, bool withLevel, bool attach)
    : levels(std::move(levels)), dateTime(dateTime), withLevel(withLevel), attached(attach) {
    // When this throws, the destructor does not run, so a handler that could not be added is not
    // removed either.
    if (attached && mox::addLogHandler(this) != mox::STATUS_OK)
        throw std::runtime_error("could not attach the capturing log handler");
}

CapturingLogHandler::~CapturingLogHandler() {
    if (attached)
        mox::removeLogHandler(this);
}

void CapturingLogHandler::handleLogEvent(const wchar_t* message, mox::LogLevel level) {
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back({level, message});
}

const mox::LogLevel* CapturingLogHandler::getLevels(std::size_t* count) {
    *count = levels.size();
    // The pointer leads into the handler's own vector and is good only while the handler lives.
    return levels.data();
}

void CapturingLogHandler::getFormat(bool* d, bool* l) {
    *d = dateTime;
    *l = withLevel;
}

std::vector<CapturingLogHandler::Entry> CapturingLogHandler::entries() const {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

std::vector<std::wstring> CapturingLogHandler::messages() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::wstring> out;
    for (const auto& e : received)
        out.push_back(e.message);
    return out;
}

void CapturingLogHandler::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
}

} // namespace testsupport
