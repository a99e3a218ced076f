#pragma once

#include "mox/API.h"
#include "mox/Log.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>

namespace mox {

// Starts the library: sets the log level, logs the version, registers the core's extensions and
// loads the extension libraries that the plug-in paths name (a library file, or a folder walked
// to every depth). Returns the library handle, whose destroy() shuts the library down, or null
// on failure. A library can be started once per process: a second start, or a start after
// shutdown, gives null and 35 "Already initialized."; a failed start may be tried again.
MOX_CORE_API const Object* init(const wchar_t* const* pluginPaths, std::size_t pluginPathCount, LogLevel logLevel,
                                Status* status = nullptr);

} // namespace mox
