#pragma once

#include "mox/StringBytesOutput.h"

namespace moxx {

// The promise moved into the public API, so that a host's own callbacks can make it; the
// extension API keeps its name.
using StringBytesOutput = mox::StringBytesOutput;

} // namespace moxx
