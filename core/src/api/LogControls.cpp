// Public logging controls. They work in every library state, so hosts can attach handlers
// before start-up; each has its own catch clause and logs nothing itself.

#include "core/moxx/log/LogImpl.h"

#include <exception>

namespace mox {

// Null is refused before LogImpl is reached. A standard exception from LogImpl is reported as an
// illegal handler, and anything else thrown as an unspecified error.
Status addLogHandler(LogHandler* handler) {
    if (handler == nullptr)
        return STATUS_ILLEGAL_LOG_HANDLER;
    try {
        LogImpl::addLogHandler(handler);
        return STATUS_OK;
    } catch (const std::exception&) {
        return STATUS_ILLEGAL_LOG_HANDLER;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

// Maps null and exceptions to the same codes as addLogHandler, so a host can treat both calls
// alike.
Status removeLogHandler(LogHandler* handler) {
    if (handler == nullptr)
        return STATUS_ILLEGAL_LOG_HANDLER;
    try {
        LogImpl::removeLogHandler(handler);
        return STATUS_OK;
    } catch (const std::exception&) {
        return STATUS_ILLEGAL_LOG_HANDLER;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

// A null message is an illegal value. Unlike in the handler calls, standard exceptions are not
// told apart here.
Status log(const wchar_t* message, LogLevel level) {
    if (message == nullptr)
        return STATUS_ILLEGAL_VALUE;
    try {
        LogImpl::log(message, level);
        return STATUS_OK;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

Status setLogLevel(LogLevel level) {
    try {
        LogImpl::setLogLevel(level);
        return STATUS_OK;
    } catch (...) {
        return STATUS_UNSPECIFIED_ERROR;
    }
}

// The level is the return value, so a failure has to return something too: LOG_NONE. Only the
// status tells that from a level that really is LOG_NONE; a caller passing a null status cannot
// see the difference.
LogLevel getLogLevel(Status* status) {
    try {
        const LogLevel level = LogImpl::getLogLevel();
        if (status != nullptr)
            *status = STATUS_OK;
        return level;
    } catch (...) {
        if (status != nullptr)
            *status = STATUS_UNSPECIFIED_ERROR;
        return LOG_NONE;
    }
}

} // namespace mox
