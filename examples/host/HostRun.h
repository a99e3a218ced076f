#pragma once

#include "HostOptions.h"

namespace host {

// The host's exit codes.
enum ExitCode : int {
    EXIT_GENERATED = 0,       // every initial shape generated without generate errors
    EXIT_LIBRARY_FAILED = 1,  // a library call failed; its status text is printed
    EXIT_USAGE = 2,           // bad arguments, footprints or attribute values
    EXIT_GENERATE_ERRORS = 3, // generate answered "Ok." but generate errors were reported
};

// Starts the library, generates what the options ask for and prints the outcome; returns the
// exit code (EXIT_GENERATED, EXIT_LIBRARY_FAILED or EXIT_GENERATE_ERRORS). Throws UsageError and
// LibraryError.
int runHost(const HostOptions& options);

} // namespace host
