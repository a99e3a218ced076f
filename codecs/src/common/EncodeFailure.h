#pragma once

#include "mox/Callbacks.h"
#include "mox/Status.h"

#include <cstddef>
#include <string>

namespace common {

// Call only inside a catch block: classifies the exception in flight, logs it and returns its
// status (also stored in *status); the message (not for an allocation failure) goes to *message.
mox::Status translateCurrentException(const char* function, mox::Status* status, std::wstring* message);

// Call only inside a catch block: translates the exception in flight and reports it to the host's
// generate-error callback for the initial shape.
void reportEncodeException(const char* function, std::size_t initialShapeIndex, mox::Callbacks* callbacks);

} // namespace common
