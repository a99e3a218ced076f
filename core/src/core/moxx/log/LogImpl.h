#pragma once

#include "mox/Log.h"

#include <string>

// The process-wide logging back end on Boost.Log: one sink per attached handler, each with its
// own level set under one global level filter. Its state is made on first use and never destroyed,
// so logging stays safe during process exit.
namespace LogImpl {

// Writes one message; throws what a sink throws (an unwritable file, a throwing host handler).
void log(const std::wstring& message, mox::LogLevel level);

// True when a moxx::LogCapture runs on this thread: the message was kept there, not written.
bool captureOnThisThread(const std::wstring& message, mox::LogLevel level);

void setLogLevel(mox::LogLevel level);
mox::LogLevel getLogLevel();

// Attaching an attached handler does nothing. Throws when the sink cannot be built.
void addLogHandler(mox::LogHandler* handler);
// Throws std::runtime_error "could not find handler to remove" when not attached. On return no
// call into the handler is in flight, so the host may destroy it at once.
void removeLogHandler(mox::LogHandler* handler);

// "trace", "debug", ... or the decimal number for a value outside the table.
std::wstring logSeverityName(mox::LogLevel level);

} // namespace LogImpl
