#pragma once

// The plug-in folders the host loads without --plugins, found relative to its own executable.

#include <string>
#include <vector>

namespace host {

// The installed plug-in folder (bin/../lib/mox/plugins) when it exists beside the executable,
// else the build tree's adaptors and codecs folders; empty when the executable cannot be found.
std::vector<std::string> defaultPluginDirs();

} // namespace host
