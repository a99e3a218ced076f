#pragma once

#include "mox/Status.h"

#include <string>

namespace util {

// The catch-all of every public entry point: call inside a catch block. Classifies the exception
// in flight, logs it, stores the status (when status is given), hands the failure text to
// message (when given) and returns the status. Never throws.
mox::Status translateException(const char* functionName, mox::Status* status = nullptr,
                               std::wstring* message = nullptr);

} // namespace util
