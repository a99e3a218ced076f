#pragma once

// Keeps the library's last error line, so that the host's own "error:" line can say why a call
// failed: the status of a failed call is often only "Unspecified error.", while the library logs
// the cause.

#include "mox/Log.h"
#include "mox/Status.h"

#include <mutex>
#include <string>

namespace host {

class ErrorLog final : public mox::LogHandler {
public:
    ErrorLog();
    ~ErrorLog() override;
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Forgets the last line; call before the call whose failure is to be explained.
    void clear();
    // The last error line since clear(), with the library's "... failed, exception caught: '...'"
    // frame taken off; empty when none came.
    std::string lastCause() const;
    // "The reader's cause: ..." for the host's error line, empty when the last line only repeats
    // the status text or none came.
    std::string causeBeyond(mox::Status status) const;

    void handleLogEvent(const wchar_t* message, mox::LogLevel level) override;
    const mox::LogLevel* getLevels(std::size_t* count) override;
    void getFormat(bool* dateTime, bool* level) override;

private:
    mutable std::mutex mutex;
    std::wstring last;
};

// The process's one recorder, attached while the library runs (see StartedLibrary).
ErrorLog& errorLog();

} // namespace host
