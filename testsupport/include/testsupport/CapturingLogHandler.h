/*
 * Keeps received log messages in memory: handleLogEvent takes them in, entries and messages hand
 * them back, and clear starts afresh.
 */
#pragma once

#include "mox/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A host log handler that records every message it receives. Attached for its lifetime.
class CapturingLogHandler : public mox::LogHandler {
public:
    struct Entry {
        mox::LogLevel level;
        std::wstring message;
    };

    // The default levels are the range from ALL up to ALL + ALL_COUNT, not a list of two levels.
    explicit CapturingLogHandler(
        std::vector<mox::LogLevel> levels = {mox::LogHandler::ALL, mox::LogHandler::ALL + mox::LogHandler::ALL_COUNT},
        bool dateTime = false, bool withLevel = false, bool attach = true);
    ~CapturingLogHandler() override;

    void handleLogEvent(const wchar_t* message, mox::LogLevel level) override;
    const mox::LogLevel* getLevels(std::size_t* count) override;
    void getFormat(bool* dateTime, bool* level) override;

    // Returned by value, so a later message or clear leaves the caller's list unchanged.
    std::vector<Entry> entries() const;
    std::vector<std::wstring> messages() const;
    void clear();

private:
    std::vector<mox::LogLevel> levels;
    bool dateTime;
    bool withLevel;
    bool attached;
    // Mutable so that const readers can lock it.
    mutable std::mutex mutex;
    std::vector<Entry> received;
};

} // namespace testsupport
