#pragma once

#include "mox/API.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>
#include <cstdint>

namespace mox {

enum LogLevel : std::int32_t {
    LOG_TRACE = 0,
    LOG_DEBUG = 1,
    LOG_INFO = 2,
    LOG_WARNING = 3,
    LOG_ERROR = 4,
    LOG_FATAL = 5,
    LOG_NONE = 1000,
};

// A receiver of log messages. Each attached handler gets the messages of the levels it lists
// that also pass the global level.
class MOX_CORE_API LogHandler {
public:
    static const LogLevel ALL[6];
    static const std::size_t ALL_COUNT = 6;

    // message has no line end.
    virtual void handleLogEvent(const wchar_t* message, LogLevel level) = 0;
    virtual const LogLevel* getLevels(std::size_t* count) = 0;
    virtual void getFormat(bool* dateTime, bool* level) = 0;

    LogHandler& operator=(const LogHandler&) { return *this; }

protected:
    LogHandler() = default;
    LogHandler(const LogHandler&) = default;
    virtual ~LogHandler() = default;
};

// Writes each accepted message as one UTF-8 line to standard error.
class MOX_CORE_API ConsoleLogHandler : public LogHandler, public Object {
public:
    // The levels array is not copied: the caller keeps it alive while the handler exists.
    static ConsoleLogHandler* create(const LogLevel* levels, std::size_t count);

protected:
    ConsoleLogHandler() = default;
    ~ConsoleLogHandler() override = default;
};

// Writes each accepted message as one UTF-8 line to the file at its path; the file is emptied
// and written from the first message that reaches it.
class MOX_CORE_API FileLogHandler : public LogHandler, public Object {
public:
    static FileLogHandler* create(const LogLevel* levels, std::size_t count, const wchar_t* path);

    virtual const wchar_t* getPath() const = 0;

protected:
    FileLogHandler() = default;
    ~FileLogHandler() override = default;
};

MOX_CORE_API Status addLogHandler(LogHandler* handler);
MOX_CORE_API Status removeLogHandler(LogHandler* handler);
MOX_CORE_API Status log(const wchar_t* message, LogLevel level);
MOX_CORE_API Status setLogLevel(LogLevel level);
MOX_CORE_API LogLevel getLogLevel(Status* status = nullptr);

} // namespace mox
