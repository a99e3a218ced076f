#pragma once

#include "HostOptions.h"

namespace host {

// Starts the library, generates what the options ask for and prints the outcome; returns the
// exit code (0 when generation answered "Ok.", else 1). Throws UsageError and LibraryError.
int runHost(const HostOptions& options);

} // namespace host
